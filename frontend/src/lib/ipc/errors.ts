/**
 * A failure that a screen branches on. String failures of the library commands carry it as JSON
 * text ({"code", "message"}, or {"code", "device"} for `ml_running_elsewhere`); the map commands
 * and the downloads reject with such an object directly.
 */
export interface CodedError {
  code: string;
  message?: string;
  device?: string;
  file?: string;
  /** A download's: the error status the model server answered with. */
  http_status?: number;
}

/** The coded error in a rejection, or null when it is plain text or has no `code`. */
export function codedError(error: unknown): CodedError | null {
  let value = error;
  if (typeof error === 'string') {
    try {
      value = JSON.parse(error);
    } catch {
      return null;
    }
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const code = (value as Record<string, unknown>).code;
  return typeof code === 'string' ? (value as CodedError) : null;
}

/** What a screen shows of a rejection: an error object's `message`, else the text itself. */
export function errorText(error: unknown): string {
  if (typeof error === 'object' && error !== null && 'message' in error) {
    return String((error as { message: unknown }).message);
  }
  return String(error);
}
