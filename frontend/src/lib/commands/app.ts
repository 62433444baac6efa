import { invoke } from '$lib/ipc';
import type {
  CrashReportingStatus,
  ModelsServer,
  ServiceAddresses,
  ServiceName,
  ThemeMode,
  UpdateInfo
} from '$lib/ipc/command-records';

export type {
  CrashReportingStatus,
  ModelsServer,
  ServiceAddresses,
  ServiceName,
  ThemeMode,
  UpdateInfo
} from '$lib/ipc/command-records';

export function splashTheme(): Promise<ThemeMode> {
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

export function modelsServer(): Promise<ModelsServer> {
  return invoke('models_server_get');
}

/** Saves the address the downloads use; null or empty goes back to the built-in server. */
export function saveModelsServer(address: string | null): Promise<ModelsServer> {
  return invoke('models_server_set', { address });
}

export function serviceAddresses(): Promise<ServiceAddresses> {
  return invoke('service_addresses_get');
}

/** Saves a service's address; null or empty leaves no such service set, so nothing is asked of one. */
export function saveServiceAddress(service: ServiceName, address: string | null): Promise<ServiceAddresses> {
  return invoke('service_address_set', { service, address });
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
  const chosen = await invoke('dialog:open', { directory: true, multiple: false });
  if (Array.isArray(chosen)) return chosen[0] ?? null;
  return chosen ?? null;
}
