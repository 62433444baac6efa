import type { PipelineInfo } from './people-types';

/** What the empty People screen offers: the setup panel, "not available", or a scan. */
export type EmptyOffer = 'setup' | 'unavailable' | 'scan';

/** Without pipeline information (its read failed) a scan is offered: the scan itself reports what is missing. */
export function emptyOffer(info: PipelineInfo | null, optedOut: boolean): EmptyOffer {
  if (info === null || info.will_detect_faces) return 'scan';
  return optedOut ? 'unavailable' : 'setup';
}

/** The face model files not installed yet (the inference runtime is not one of them). */
export function missingModels(info: PipelineInfo): string[] {
  return info.models.filter((m) => !m.present && m.filename.endsWith('.onnx')).map((m) => m.filename);
}

/** The names for "Still missing:", only when one of the two files is there already. */
export function stillMissing(info: PipelineInfo): string[] {
  const missing = missingModels(info);
  return missing.length === 1 ? missing : [];
}

/** The files in the store with other bytes than the published ones, the runtime's library too. */
export function notPublishedModels(info: PipelineInfo): string[] {
  return info.models.filter((m) => m.present && !m.published).map((m) => m.filename);
}

/** Whether the inference runtime is installed (its library is there with the published bytes). */
export function runtimeInstalled(info: PipelineInfo): boolean {
  return info.models.some((m) => !m.filename.endsWith('.onnx') && m.published);
}
