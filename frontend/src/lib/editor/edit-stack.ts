// The edit stack as the editor writes it, and the changes its controls make. Operations keep the
// order the program's renderer requires: the global adjustment, the subject's and the
// background's masked adjustments, the background removal, then the crop.

export const ADJUST_KEYS = [
  'exposure',
  'highlights',
  'shadows',
  'contrast',
  'brightness',
  'saturation',
  'vibrance',
  'warmth',
  'tint',
  'sharpness'
] as const;

export type AdjustKey = (typeof ADJUST_KEYS)[number];
export type Adjust = Record<AdjustKey, number>;

export type EditOp =
  | ({ type: 'adjust' } & Adjust)
  | { type: 'masked_adjust'; mask: 'subject'; invert: boolean; adjust: Adjust }
  | { type: 'background_removal'; mask: 'subject' }
  | { type: 'crop_rotate'; rect_x: number; rect_y: number; rect_w: number; rect_h: number; rotation_deg: number };

export interface EditStack {
  ops: EditOp[];
}

export type SubjectTarget = 'subject' | 'background';

export interface CropRect {
  rect_x: number;
  rect_y: number;
  rect_w: number;
  rect_h: number;
}

/** A value whose magnitude is at most this counts as zero. */
export const EPSILON = 1e-6;

export function neutralAdjust(): Adjust {
  return Object.fromEntries(ADJUST_KEYS.map((key) => [key, 0])) as Adjust;
}

export function isNeutral(adjust: Adjust): boolean {
  return ADJUST_KEYS.every((key) => Math.abs(adjust[key]) <= EPSILON);
}

/** The ten values of an operation, whatever else it carries. */
export function adjustValues(source: Partial<Adjust>): Adjust {
  const out = neutralAdjust();
  for (const key of ADJUST_KEYS) out[key] = typeof source[key] === 'number' ? (source[key] as number) : 0;
  return out;
}

export function rank(op: EditOp): number {
  switch (op.type) {
    case 'adjust':
      return 0;
    case 'masked_adjust':
      return op.invert ? 2 : 1;
    case 'background_removal':
      return 3;
    case 'crop_rotate':
      return 4;
  }
}

/** Just before the first operation of a higher rank, else at the end. */
export function insertByRank(ops: EditOp[], op: EditOp): EditOp[] {
  const at = ops.findIndex((other) => rank(other) > rank(op));
  return at < 0 ? [...ops, op] : [...ops.slice(0, at), op, ...ops.slice(at)];
}

/** A stack as the program answers it, with every operation in the editor's own form. */
export function normaliseStack(value: unknown): EditStack {
  const raw = (value as { ops?: unknown } | null)?.ops;
  if (!Array.isArray(raw)) return { ops: [] };
  const ops: EditOp[] = [];
  for (const item of raw as Record<string, unknown>[]) {
    if (item?.type === 'adjust') ops.push({ type: 'adjust', ...adjustValues(item as Partial<Adjust>) });
    else if (item?.type === 'masked_adjust')
      ops.push({ type: 'masked_adjust', mask: 'subject', invert: item.invert === true, adjust: adjustValues((item.adjust ?? {}) as Partial<Adjust>) });
    else if (item?.type === 'background_removal') ops.push({ type: 'background_removal', mask: 'subject' });
    else if (item?.type === 'crop_rotate')
      ops.push({
        type: 'crop_rotate',
        rect_x: Number(item.rect_x),
        rect_y: Number(item.rect_y),
        rect_w: Number(item.rect_w),
        rect_h: Number(item.rect_h),
        rotation_deg: Number(item.rotation_deg ?? 0)
      });
  }
  return { ops };
}

export function firstAdjust(stack: EditStack): Adjust {
  const op = stack.ops.find((candidate) => candidate.type === 'adjust');
  return op ? adjustValues(op) : neutralAdjust();
}

export function maskedAdjusts(stack: EditStack): Extract<EditOp, { type: 'masked_adjust' }>[] {
  return stack.ops.filter((op): op is Extract<EditOp, { type: 'masked_adjust' }> => op.type === 'masked_adjust');
}

export function hasBackgroundRemoval(stack: EditStack): boolean {
  return stack.ops.some((op) => op.type === 'background_removal');
}

export function usesSubjectMask(stack: EditStack): boolean {
  return stack.ops.some((op) => op.type === 'masked_adjust' || op.type === 'background_removal');
}

export function cropOf(stack: EditStack): CropRect | null {
  const op = stack.ops.find((candidate) => candidate.type === 'crop_rotate');
  return op && op.type === 'crop_rotate' ? { rect_x: op.rect_x, rect_y: op.rect_y, rect_w: op.rect_w, rect_h: op.rect_h } : null;
}

/** Every adjust operation takes the value; without one, a neutral one with it set goes first. */
export function withSlider(stack: EditStack, key: AdjustKey, value: number): EditStack {
  if (!stack.ops.some((op) => op.type === 'adjust')) {
    return { ops: [{ type: 'adjust', ...neutralAdjust(), [key]: value }, ...stack.ops] };
  }
  return { ops: stack.ops.map((op) => (op.type === 'adjust' ? { ...op, [key]: value } : op)) };
}

export function withSubjectSlider(stack: EditStack, target: SubjectTarget, key: AdjustKey, value: number): EditStack {
  const invert = target === 'background';
  const matches = (op: EditOp) => op.type === 'masked_adjust' && op.invert === invert;
  if (!stack.ops.some(matches)) {
    const op: EditOp = { type: 'masked_adjust', mask: 'subject', invert, adjust: { ...neutralAdjust(), [key]: value } };
    return { ops: insertByRank(stack.ops, op) };
  }
  return {
    ops: stack.ops.map((op) => (op.type === 'masked_adjust' && op.invert === invert ? { ...op, adjust: { ...op.adjust, [key]: value } } : op))
  };
}

/** The values the subject controls show for a target: its first masked adjustment, else neutral. */
export function subjectAdjust(stack: EditStack, target: SubjectTarget): Adjust {
  const op = maskedAdjusts(stack).find((candidate) => candidate.invert === (target === 'background'));
  return op ? adjustValues(op.adjust) : neutralAdjust();
}

export function withBackgroundRemoval(stack: EditStack, on: boolean): EditStack {
  if (!on) return { ops: stack.ops.filter((op) => op.type !== 'background_removal') };
  if (hasBackgroundRemoval(stack)) return stack;
  return { ops: insertByRank(stack.ops, { type: 'background_removal', mask: 'subject' }) };
}

export function withoutSubject(stack: EditStack): EditStack {
  return { ops: stack.ops.filter((op) => op.type !== 'masked_adjust' && op.type !== 'background_removal') };
}

/** Replaces every crop with the new one, or appends it. */
export function withCrop(stack: EditStack, rect: CropRect): EditStack {
  const op: EditOp = { type: 'crop_rotate', ...rect, rotation_deg: 0 };
  const at = stack.ops.findIndex((candidate) => candidate.type === 'crop_rotate');
  if (at < 0) return { ops: [...stack.ops, op] };
  return { ops: [...stack.ops.slice(0, at), op, ...stack.ops.slice(at + 1).filter((candidate) => candidate.type !== 'crop_rotate')] };
}

/** Every adjust operation gives way to one with the copied values, put first. */
export function withPastedAdjust(stack: EditStack, pasted: Adjust): EditStack {
  return { ops: [{ type: 'adjust', ...adjustValues(pasted) }, ...stack.ops.filter((op) => op.type !== 'adjust')] };
}

/** A plain copy for the program (no reactive proxies). */
export function plainStack(stack: EditStack): EditStack {
  return JSON.parse(JSON.stringify(stack)) as EditStack;
}

/** round(value × 100) as 0, +N or −N (U+2212). */
export function sliderValueText(value: number): string {
  const n = Math.round(value * 100);
  if (n === 0) return '0';
  return n > 0 ? `+${n}` : `\u2212${-n}`;
}

/** Where the fill from 0 to the value starts and how wide it is, in per cent of the track. */
export function sliderFill(value: number): { left: number; width: number } {
  const position = (x: number) => ((x + 1) / 2) * 100;
  const v = Math.min(1, Math.max(-1, value));
  return { left: Math.min(position(0), position(v)), width: Math.abs(position(v) - position(0)) };
}
