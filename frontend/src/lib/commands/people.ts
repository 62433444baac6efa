import { invoke, ProgressChannel } from '$lib/ipc';
import type { DownloadEvent } from '$lib/ipc/command-records';
import type {
  CropBackfillEvent,
  Person,
  PersonFace,
  PersonTie,
  PipelineInfo,
  ProcessingStatus
} from '$lib/people/people-types';

export const peopleList = (includeHidden: boolean): Promise<Person[]> =>
  invoke('people_list', { includeHidden }) as unknown as Promise<Person[]>;
export const peopleTies = (includeHidden: boolean): Promise<PersonTie[]> =>
  invoke('people_ties', { includeHidden }) as unknown as Promise<PersonTie[]>;
export const peopleFaces = (personId: string): Promise<PersonFace[]> =>
  invoke('people_faces', { personId }) as unknown as Promise<PersonFace[]>;
export const peopleRename = (id: string, name: string): Promise<unknown> => invoke('people_rename', { id, name });
export const peopleSetCover = (personId: string, faceId: string): Promise<unknown> =>
  invoke('people_set_cover', { personId, faceId });
export const peopleHide = (id: string, hidden: boolean): Promise<unknown> => invoke('people_hide', { id, hidden });
export const peopleMerge = (src: string, dst: string): Promise<unknown> => invoke('people_merge', { src, dst });
export const peopleReassignFaces = (faceIds: string[], toPersonId: string): Promise<unknown> =>
  invoke('people_reassign_faces', { faceIds, toPersonId });
export const peopleCreateFromFaces = (faceIds: string[], name: string | null): Promise<string> =>
  invoke('people_create_from_faces', { faceIds, name });
export const peopleDelete = (id: string): Promise<unknown> => invoke('people_delete', { id });
export const peopleProcessingStatus = (): Promise<ProcessingStatus> =>
  invoke('people_processing_status') as unknown as Promise<ProcessingStatus>;
export const peoplePipelineInfo = (): Promise<PipelineInfo> =>
  invoke('people_pipeline_info') as unknown as Promise<PipelineInfo>;
export const peoplePendingCount = (): Promise<number> => invoke('people_pending_count');
export const peopleScanRun = (): Promise<number> => invoke('people_scan_run');
export const peopleRescan = (): Promise<number> => invoke('people_rescan');
export const peopleRescanFull = (): Promise<number> => invoke('people_rescan_full');
export const faceJobCancel = (kind: 'face_scan' | 'face_crops'): Promise<unknown> => invoke('job_cancel', { kind });

/** Writes the missing face crops; `onEvent` sees each progress message in order. */
export function peopleFaceCropsBackfill(onEvent: (event: CropBackfillEvent) => void): Promise<number> {
  const channel = new ProgressChannel<CropBackfillEvent>();
  channel.onmessage = onEvent;
  return invoke('people_face_crops_backfill', { onEvent: channel as never });
}

/** Downloads the face models; `onEvent` sees each progress message in order. */
export function peopleModelsDownload(onEvent: (event: DownloadEvent) => void): Promise<null> {
  const channel = new ProgressChannel<DownloadEvent>();
  channel.onmessage = onEvent;
  return invoke('people_models_download', { onEvent: channel });
}
