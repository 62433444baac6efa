// People records for the people tests.
import type { Person } from './people-types';

export function testPerson(id: string, face_count: number, name: string | null = null): Person {
  return {
    id,
    name,
    face_count,
    hidden: false,
    cover_crop_path: null,
    cover_thumb_path: null,
    cover_thumb_width: null,
    cover_thumb_height: null,
    cover_bbox: null
  };
}
