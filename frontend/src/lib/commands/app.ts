import { invoke } from '$lib/ipc';

export type ThemeMode = 'light' | 'dark' | 'system';

export interface CrashReportingStatus {
  opt_in: boolean;
  prompted: boolean;
}

export type UpdateInfo =
  | { kind: 'up_to_date'; current_version: string }
  | { kind: 'available'; current_version: string; latest_version: string; download_url: string };

export function splashTheme(): Promise<string> {
  return invoke('app_theme_get');
}

export function rememberSplashTheme(mode: ThemeMode): Promise<null> {
  return invoke('app_theme_remember', { mode });
}

export function crashReportingStatus(): Promise<CrashReportingStatus> {
  return invoke('crash_reporting_get');
}

export function setCrashReporting(enabled: boolean): Promise<CrashReportingStatus> {
  return invoke('crash_reporting_set', { enabled });
}

export function dismissCrashReportingPrompt(): Promise<CrashReportingStatus> {
  return invoke('crash_reporting_dismiss_prompt');
}

export function checkForUpdate(): Promise<UpdateInfo> {
  return invoke('update_check');
}

/** Opens an http or https address in the default browser; the page never opens one itself. */
export function openWebAddress(url: string): Promise<null> {
  return invoke('system_open_url', { url });
}

/** The shell's native dialog for one folder: the chosen path, or null when cancelled. */
export async function pickFolder(): Promise<string | null> {
  const chosen = await invoke<string | string[] | null>('dialog:open', { directory: true, multiple: false });
  if (Array.isArray(chosen)) return chosen[0] ?? null;
  return chosen ?? null;
}
