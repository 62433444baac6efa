// The photo editor's messages, merged into the it catalogue.

const editing = {
  editor: {
    dialogAriaLabel: 'Editor di foto',
    canvasAriaLabel: 'Anteprima dal vivo della modifica',
    loadingPhoto: 'Caricamento della foto…',
    adjust: {
      heading: 'Regolazioni',
      snapToScale: 'Aggancia alla scala',
      copyAdjustments: 'Copia regolazioni',
      exposure: 'Esposizione',
      highlights: 'Luci',
      shadows: 'Ombre',
      contrast: 'Contrasto',
      brightness: 'Luminosità',
      saturation: 'Saturazione',
      vibrance: 'Vividezza',
      warmth: 'Calore',
      tint: 'Tinta',
      sharpness: 'Nitidezza'
    },
    slider: {
      reset: 'Reimposta {label}',
      resetTooltip: 'Fai clic per reimpostare',
      ariaLabel: 'Regolazione {label}'
    },
    histogram: {
      reading: 'Lettura della foto…',
      noData: 'Nessun dato'
    },
    mode: {
      ariaLabel: 'Modalità dell’editor',
      adjust: 'Regola',
      adjustTooltip: 'Regolazioni',
      subject: 'Soggetto',
      crop: 'Ritaglia'
    },
    topbar: {
      saving: 'Salvataggio…',
      saved: 'Salvato',
      showOriginalAriaLabel: 'Mostra originale',
      showOriginalTitle: 'Mostra originale (\\)',
      pasteAdjustments: 'Incolla regolazioni',
      revert: 'Ripristina',
      revertTooltip: 'Ripristina l’originale',
      saveCopy: 'Salva una copia',
      close: 'Chiudi l’editor',
      closeTooltip: 'Chiudi (Esc)'
    },
    crop: {
      free: 'Libero',
      original: 'Originale',
      reset: 'Reimposta',
      resizeHandleAriaLabel: 'Ridimensiona ritaglio {handle}'
    },
    saveCopy: {
      progressAriaLabel: 'Salvataggio di una copia',
      cancel: 'Annulla',
      cancelling: 'Annullamento…',
      addingToLibrary: 'Aggiunta alla libreria…',
      rendering: 'Elaborazione della copia…',
      saving: 'Salvataggio di una copia…'
    },
    toast: {
      savedCopy: 'Salvata come copia — originale invariato'
    },
    error: {
      webglUnavailable: 'Questo dispositivo non può visualizzare l’editor (WebGL non disponibile).'
    },
    subject: {
      heading: 'Soggetto',
      reselect: 'Riseleziona il soggetto',
      finding: 'Ricerca del soggetto…',
      cancel: 'Annulla',
      cancelled: 'Selezione annullata.',
      select: 'Seleziona soggetto',
      failed: 'Nessun soggetto trovato in questa foto.',
      tryAgain: 'Riprova',
      target: 'Applica le regolazioni a',
      targetSubject: 'Soggetto',
      targetBackground: 'Sfondo',
      removeBackground: 'Rimuovi sfondo',
      reset: 'Reimposta le modifiche al soggetto'
    }
  },
  subject: {
    setup: {
      title: 'Seleziona soggetto',
      body: 'Trova il soggetto di una foto per regolarlo da solo o staccarlo dallo sfondo. Funziona interamente su questo computer dopo un unico download di {size}.',
      running: 'Download…',
      cancelling: 'Annullamento…',
      cancel: 'Annulla',
      download: 'Scarica il modello'
    }
  }
};

export default editing;
