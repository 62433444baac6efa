// The people records as the program answers them.

export type FaceBox = [number, number, number, number];

export interface Person {
  id: string;
  name: string | null;
  face_count: number;
  hidden: boolean;
  cover_face_id?: string | null;
  cover_asset_id?: string | null;
  cover_crop_path: string | null;
  cover_thumb_path: string | null;
  cover_thumb_width: number | null;
  cover_thumb_height: number | null;
  cover_bbox: FaceBox | null;
}

export interface PersonFace {
  id: string;
  asset_id: string;
  bbox: FaceBox;
  quality: number | null;
  crop_path: string | null;
  thumb_path: string | null;
  thumb_width: number | null;
  thumb_height: number | null;
  taken_at_unix_ms: number | null;
}

export interface PersonTie {
  person_a: string;
  person_b: string;
  shared_photographs: number;
}

export type ProcessingPhase =
  | { phase: 'not_started' }
  | { phase: 'scanning'; done: number; total: number }
  | { phase: 'clustering'; done?: number; total?: number }
  | { phase: 'idle' };

export interface ProcessingStatus {
  phase: ProcessingPhase;
  last_run_unix_ms: number | null;
}

/** Whether this computer can detect faces: the face model files and where they belong. */
export interface PipelineInfo {
  backend: string;
  models_dir: string;
  models: { filename: string; present: boolean; published: boolean }[];
  will_detect_faces: boolean;
}

export type CropBackfillEvent =
  | { type: 'started'; total: number }
  | { type: 'progress'; done: number; total: number }
  | { type: 'finished'; generated: number; cancelled: boolean }
  | { type: 'failed'; message: string };

export const PERSON_SORTS = ['count-desc', 'count-asc', 'name-asc', 'name-desc'] as const;
export type PersonSort = (typeof PERSON_SORTS)[number];
