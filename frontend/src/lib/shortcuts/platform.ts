export type PlatformKind = 'mac' | 'windows' | 'linux';

/** The computer's platform, read from the web view's user-agent text. */
export function platformKind(userAgent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent): PlatformKind {
  if (/Mac|iPhone|iPad/.test(userAgent)) return 'mac';
  if (/Windows|Win64|Win32/.test(userAgent)) return 'windows';
  return 'linux';
}
