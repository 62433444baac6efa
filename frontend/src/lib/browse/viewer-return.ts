interface ReturningGrid {
  root: Element;
  /** Goes to the asset, when the grid lists it. */
  take: (id: string) => void;
}

/**
 * The grids the viewer hands the user back to: the one that holds the focus given back when the
 * viewer closes goes to the photo shown last, which may be another than the one it opened on.
 */
export class ViewerReturns {
  readonly #grids: ReturningGrid[] = [];

  register(root: Element, take: (id: string) => void): { destroy(): void } {
    const grid: ReturningGrid = { root, take };
    this.#grids.push(grid);
    return {
      destroy: () => {
        const index = this.#grids.indexOf(grid);
        if (index >= 0) this.#grids.splice(index, 1);
      }
    };
  }

  /** After the viewer closed and gave the focus back. */
  returnTo(id: string): void {
    const focused = document.activeElement;
    if (!focused) return;
    this.#grids.findLast((grid) => grid.root.contains(focused))?.take(id);
  }
}

export const viewerReturns = new ViewerReturns();
