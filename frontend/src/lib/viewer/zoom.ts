// Placement of a photo on the viewer's stage: the image at its natural size, scaled about its
// top-left corner by `scale` and moved by the offsets (CSS pixels from the stage's corner).

export interface ZoomState {
  scale: number;
  offsetX: number;
  offsetY: number;
}

export interface Size {
  width: number;
  height: number;
}

export const ZOOM_RESET: ZoomState = { scale: 1, offsetX: 0, offsetY: 0 };
export const MAX_SCALE = 16;
const MIN_SCALE = 0.05;
const FIT_TOLERANCE = 0.001;

/** A small image is never enlarged to fit. */
export function fitScale(stage: Size, image: Size): number {
  if (!(image.width > 0) || !(image.height > 0)) return 1;
  return Math.min(stage.width / image.width, stage.height / image.height, 1);
}

export function centred(stage: Size, image: Size, scale: number): ZoomState {
  return {
    scale,
    offsetX: (stage.width - image.width * scale) / 2,
    offsetY: (stage.height - image.height * scale) / 2
  };
}

export function fit(stage: Size, image: Size): ZoomState {
  return centred(stage, image, fitScale(stage, image));
}

function clampAxis(stageSide: number, scaledSide: number, offset: number): number {
  if (scaledSide <= stageSide) return (stageSide - scaledSide) / 2;
  return Math.min(0, Math.max(stageSide - scaledSide, offset));
}

/** No gap opens at an edge of a photo larger than the stage; a smaller one stays centred. */
export function clamp(stage: Size, image: Size, zoom: ZoomState): ZoomState {
  return {
    scale: zoom.scale,
    offsetX: clampAxis(stage.width, image.width * zoom.scale, zoom.offsetX),
    offsetY: clampAxis(stage.height, image.height * zoom.scale, zoom.offsetY)
  };
}

export function zoomAbout(stage: Size, image: Size, zoom: ZoomState, factor: number, px: number, py: number): ZoomState {
  const lower = Math.max(fitScale(stage, image), MIN_SCALE);
  const scale = Math.min(MAX_SCALE, Math.max(lower, zoom.scale * factor));
  const ratio = scale / zoom.scale;
  return clamp(stage, image, {
    scale,
    offsetX: px - (px - zoom.offsetX) * ratio,
    offsetY: py - (py - zoom.offsetY) * ratio
  });
}

/** The wheel's vertical delta in pixels (lines 16, pages 800), held within ±30 unless told. */
export function wheelDelta(deltaY: number, deltaMode: number): number {
  const pixels = deltaMode === 1 ? deltaY * 16 : deltaMode === 2 ? deltaY * 800 : deltaY;
  return Math.min(30, Math.max(-30, pixels));
}

export function wheelFactor(delta: number): number {
  return Math.exp(-delta * 0.01);
}

/** Double-click: actual size from the fit, else back to the fit. */
export function toggled(stage: Size, image: Size, zoom: ZoomState): ZoomState {
  const fitted = fitScale(stage, image);
  return Math.abs(zoom.scale - fitted) <= FIT_TOLERANCE ? centred(stage, image, 1) : centred(stage, image, fitted);
}

export function panned(stage: Size, image: Size, zoom: ZoomState, dx: number, dy: number): ZoomState {
  return clamp(stage, image, { ...zoom, offsetX: zoom.offsetX + dx, offsetY: zoom.offsetY + dy });
}
