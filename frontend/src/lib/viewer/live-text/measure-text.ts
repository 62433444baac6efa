// Line texts are measured in the overlay's font with one off-screen canvas context for the page.

export const LIVE_TEXT_FONT_STACK =
  'ui-sans-serif, system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif';

let context: CanvasRenderingContext2D | null | undefined;

/** The width of the text at the font size, or 0 where nothing can measure it. */
export function measureLineText(text: string, fontSize: number): number {
  if (context === undefined) context = typeof document === 'undefined' ? null : document.createElement('canvas').getContext('2d');
  if (!context) return 0;
  context.font = `${fontSize}px ${LIVE_TEXT_FONT_STACK}`;
  return context.measureText(text).width;
}
