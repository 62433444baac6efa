import { channelTo, invoke } from '$lib/ipc';
import type { DownloadEvent } from '$lib/ipc/command-records';

export interface ModelFileRow {
  filename: string;
  path: string;
  present: boolean;
  /** The file there is the published one. */
  published: boolean;
}

export interface SubjectModelsInfo {
  backend: string;
  models: ModelFileRow[];
  will_segment: boolean;
}

export function subjectModelsStatus(): Promise<SubjectModelsInfo> {
  return invoke('subject_models_status') as unknown as Promise<SubjectModelsInfo>;
}

export function subjectModelsDownload(onEvent: (event: DownloadEvent) => void): Promise<null> {
  return invoke('subject_models_download', { onEvent: channelTo(onEvent) });
}

export function modelDownloadCancel(): Promise<null> {
  return invoke('job_cancel', { kind: 'model_download' });
}

export function subjectDetect(id: string): Promise<{ width: number; height: number }> {
  return invoke('subject_detect', { id });
}

export function subjectMask(id: string): Promise<Uint8Array> {
  return invoke('subject_mask', { id });
}

export function subjectCutoutCopy(id: string): Promise<null> {
  return invoke('subject_cutout_copy', { id });
}

export function subjectCutoutExport(id: string, destDir: string): Promise<string> {
  return invoke('subject_cutout_export', { id, destDir });
}

