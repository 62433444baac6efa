import { describe, expect, it } from 'vitest';

import { PageVisibility } from '$lib/sync/page-visibility';
import { MlLeaseStore } from './ml-lease-store.svelte';
import { aroundMarker, DEVICE_MARKER, shortDeviceName } from './running-on';

describe('MlLeaseStore', () => {
  it('names the other computer, and no one when the answer has none or the call fails', async () => {
    const answers: (() => Promise<{ held_by?: unknown }>)[] = [
      async () => ({ held_by: 'Studio' }),
      async () => ({}),
      async () => ({ held_by: 'Studio' }),
      async () => Promise.reject(new Error('no library is currently open'))
    ];
    const lease = new MlLeaseStore(() => answers.shift()!(), new PageVisibility(null));
    const seen: (string | null)[] = [];
    for (let i = 0; i < 4; i++) {
      await lease.refresh();
      seen.push(lease.heldBy);
    }
    expect(seen).toEqual(['Studio', null, 'Studio', null]);
    expect(lease.isHeldElsewhere).toBe(false);
  });
});

describe('the running-on line', () => {
  it('cuts a long name to 24 code points and shows an empty one as an ellipsis', () => {
    expect(shortDeviceName('a'.repeat(30))).toBe(`${'a'.repeat(24)}…`);
    expect(shortDeviceName('😀'.repeat(25))).toBe(`${'😀'.repeat(24)}…`);
    expect(shortDeviceName('b'.repeat(24))).toBe('b'.repeat(24));
    expect(shortDeviceName('')).toBe('…');
  });

  it('splits the translation where the name goes', () => {
    expect(aroundMarker(`Running on “${DEVICE_MARKER}”.`)).toEqual({ before: 'Running on “', after: '”.' });
    expect(aroundMarker(`「${DEVICE_MARKER}」で実行中です。`)).toEqual({ before: '「', after: '」で実行中です。' });
  });
});
