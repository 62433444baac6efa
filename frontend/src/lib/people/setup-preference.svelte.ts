import { readText, writeText } from '$lib/storage/local-store';

export const SETUP_OPT_OUT_KEY = 'quillory:people-setup-opted-out';

/** Whether the user declined the face models' setup: "1" declined, anything else not. */
export class PeopleSetupPreference {
  optedOut = $state(readText(SETUP_OPT_OUT_KEY) === '1');

  optOut(): void {
    this.optedOut = true;
    writeText(SETUP_OPT_OUT_KEY, '1');
  }

  reset(): void {
    this.optedOut = false;
    writeText(SETUP_OPT_OUT_KEY, '0');
  }
}
