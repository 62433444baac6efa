export const MAINTENANCE_IDLE_MS = 120_000;

/** How long to wait before asking for maintenance: a full window while anything keeps the user busy. */
export function maintenanceDelay(nowMs: number, lastInputMs: number, busy: boolean): number {
  if (busy) return MAINTENANCE_IDLE_MS;
  return Math.max(0, MAINTENANCE_IDLE_MS - (nowMs - lastInputMs));
}
