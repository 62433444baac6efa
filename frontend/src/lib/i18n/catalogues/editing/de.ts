// The photo editor's messages, merged into the de catalogue.

const editing = {
  editor: {
    dialogAriaLabel: 'Fotoeditor',
    canvasAriaLabel: 'Live-Vorschau der Bearbeitung',
    loadingPhoto: 'Foto wird geladen…',
    adjust: {
      heading: 'Anpassungen',
      snapToScale: 'In Stufen einrasten',
      copyAdjustments: 'Anpassungen kopieren',
      exposure: 'Belichtung',
      highlights: 'Lichter',
      shadows: 'Schatten',
      contrast: 'Kontrast',
      brightness: 'Helligkeit',
      saturation: 'Sättigung',
      vibrance: 'Dynamik',
      warmth: 'Wärme',
      tint: 'Tönung',
      sharpness: 'Schärfe'
    },
    slider: {
      reset: '{label} zurücksetzen',
      resetTooltip: 'Zum Zurücksetzen klicken',
      ariaLabel: 'Anpassung {label}'
    },
    histogram: {
      reading: 'Foto wird gelesen…',
      noData: 'Keine Daten'
    },
    mode: {
      ariaLabel: 'Editormodus',
      adjust: 'Anpassen',
      adjustTooltip: 'Anpassungen',
      subject: 'Motiv',
      crop: 'Zuschneiden'
    },
    topbar: {
      saving: 'Wird gesichert…',
      saved: 'Gesichert',
      showOriginalAriaLabel: 'Original zeigen',
      showOriginalTitle: 'Original zeigen (\\)',
      pasteAdjustments: 'Anpassungen einsetzen',
      revert: 'Zurücksetzen',
      revertTooltip: 'Auf Original zurücksetzen',
      saveCopy: 'Kopie sichern',
      close: 'Editor schließen',
      closeTooltip: 'Schließen (Esc)'
    },
    crop: {
      free: 'Frei',
      original: 'Original',
      reset: 'Zurücksetzen',
      resizeHandleAriaLabel: 'Zuschnitt ändern: {handle}'
    },
    saveCopy: {
      progressAriaLabel: 'Kopie wird gesichert',
      cancel: 'Abbrechen',
      cancelling: 'Wird abgebrochen…',
      addingToLibrary: 'Wird zur Mediathek hinzugefügt…',
      rendering: 'Kopie wird berechnet…',
      saving: 'Kopie wird gesichert…'
    },
    toast: {
      savedCopy: 'Als Kopie gesichert – Original unverändert'
    },
    error: {
      webglUnavailable: 'Dieses Gerät kann den Editor nicht darstellen (WebGL nicht verfügbar).'
    },
    subject: {
      heading: 'Motiv',
      reselect: 'Motiv neu auswählen',
      finding: 'Motiv wird gesucht…',
      cancel: 'Abbrechen',
      cancelled: 'Auswahl abgebrochen.',
      select: 'Motiv auswählen',
      failed: 'In diesem Foto wurde kein Motiv gefunden.',
      tryAgain: 'Erneut versuchen',
      target: 'Anpassungen anwenden auf',
      targetSubject: 'Motiv',
      targetBackground: 'Hintergrund',
      removeBackground: 'Hintergrund entfernen',
      reset: 'Motivänderungen zurücksetzen'
    }
  },
  subject: {
    setup: {
      title: 'Motiv auswählen',
      body: 'Findet das Motiv eines Fotos, damit Sie es für sich anpassen oder vom Hintergrund lösen können. Läuft nach einem einmaligen Download von {size} vollständig auf diesem Computer.',
      running: 'Wird geladen…',
      cancelling: 'Wird abgebrochen…',
      cancel: 'Abbrechen',
      download: 'Modell laden'
    }
  }
};

export default editing;
