import type { AspectKey } from './crop-math';

/** The crop's chosen aspect and the Reset signal; every newly opened photo starts with Free. */
export class CropAspectStore {
  aspectKey = $state<AspectKey>('free');
  resetSeq = $state(0);

  setAspect(key: AspectKey): void {
    this.aspectKey = key;
  }
  requestReset(): void {
    this.resetSeq += 1;
  }
  resetState(): void {
    this.aspectKey = 'free';
    this.resetSeq = 0;
  }
}
