// The photo editor's messages, merged into the en catalogue.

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
    },
    subject: {
      heading: 'Subject',
      reselect: 'Reselect subject',
      finding: 'Finding subject…',
      cancel: 'Cancel',
      cancelled: 'Selection cancelled.',
      select: 'Select subject',
      failed: 'Couldn’t find a subject in this photo.',
      tryAgain: 'Try again',
      target: 'Apply adjustments to',
      targetSubject: 'Subject',
      targetBackground: 'Background',
      removeBackground: 'Remove background',
      reset: 'Reset subject edits'
    }
  },
  subject: {
    setup: {
      title: 'Select Subject',
      body: 'Finds the subject of a photo so you can adjust it on its own or lift it off the background. Runs entirely on this computer after a one-time {size} download.',
      running: 'Downloading…',
      cancelling: 'Cancelling…',
      cancel: 'Cancel',
      download: 'Download model'
    }
  }
};

export default editing;
