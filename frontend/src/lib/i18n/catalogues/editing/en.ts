// The photo editor's messages, spread into the en catalogue.

const editing = {
  editor: {
    dialogAriaLabel: 'Photo editor',
    canvasAriaLabel: 'Live edit preview',
    loadingPhoto: 'Loading photo…',
    adjust: {
      heading: 'Adjustments',
      snapToScale: 'Snap to scale',
      copyAdjustments: 'Copy adjustments',
      exposure: 'Exposure',
      highlights: 'Highlights',
      shadows: 'Shadows',
      contrast: 'Contrast',
      brightness: 'Brightness',
      saturation: 'Saturation',
      vibrance: 'Vibrance',
      warmth: 'Warmth',
      tint: 'Tint',
      sharpness: 'Sharpness'
    },
    slider: {
      reset: 'Reset {label}',
      resetTooltip: 'Click to reset',
      ariaLabel: '{label} adjustment'
    },
    histogram: {
      reading: 'Reading photo…',
      noData: 'No data'
    },
    mode: {
      ariaLabel: 'Editor mode',
      adjust: 'Adjust',
      adjustTooltip: 'Adjustments',
      subject: 'Subject',
      crop: 'Crop'
    },
    topbar: {
      saving: 'Saving…',
      saved: 'Saved',
      showOriginalAriaLabel: 'Show original',
      showOriginalTitle: 'Show original (\\)',
      pasteAdjustments: 'Paste adjustments',
      revert: 'Revert',
      revertTooltip: 'Revert to original',
      saveCopy: 'Save a copy',
      close: 'Close editor',
      closeTooltip: 'Close (Esc)'
    },
    crop: {
      free: 'Free',
      original: 'Original',
      reset: 'Reset',
      resizeHandleAriaLabel: 'Resize crop {handle}'
    },
    saveCopy: {
      progressAriaLabel: 'Saving a copy',
      cancel: 'Cancel',
      cancelling: 'Cancelling…',
      addingToLibrary: 'Adding to library…',
      rendering: 'Rendering copy…',
      saving: 'Saving a copy…'
    },
    toast: {
      savedCopy: 'Saved as a copy — original unchanged'
    },
    error: {
      webglUnavailable: 'This device cannot render the editor (WebGL unavailable).'
    }
  }
};

export default editing;
