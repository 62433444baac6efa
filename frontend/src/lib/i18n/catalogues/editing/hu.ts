// The photo editor's messages, merged into the hu catalogue.

const editing = {
  editor: {
    dialogAriaLabel: 'Fotószerkesztő',
    canvasAriaLabel: 'A szerkesztés élő előnézete',
    loadingPhoto: 'Fotó betöltése…',
    adjust: {
      heading: 'Beállítások',
      snapToScale: 'Illesztés a skálához',
      copyAdjustments: 'Beállítások másolása',
      exposure: 'Expozíció',
      highlights: 'Csúcsfények',
      shadows: 'Árnyékok',
      contrast: 'Kontraszt',
      brightness: 'Fényerő',
      saturation: 'Telítettség',
      vibrance: 'Élénkség',
      warmth: 'Melegség',
      tint: 'Színárnyalat',
      sharpness: 'Élesség'
    },
    slider: {
      reset: '{label} visszaállítása',
      resetTooltip: 'Kattintson a visszaállításhoz',
      ariaLabel: '{label} beállítás'
    },
    histogram: {
      reading: 'Fotó olvasása…',
      noData: 'Nincs adat'
    },
    mode: {
      ariaLabel: 'Szerkesztő mód',
      adjust: 'Beállítás',
      adjustTooltip: 'Beállítások',
      subject: 'Téma',
      crop: 'Vágás'
    },
    topbar: {
      saving: 'Mentés…',
      saved: 'Mentve',
      showOriginalAriaLabel: 'Eredeti megjelenítése',
      showOriginalTitle: 'Eredeti megjelenítése (\\)',
      pasteAdjustments: 'Beállítások beillesztése',
      revert: 'Visszaállítás',
      revertTooltip: 'Visszaállítás az eredetire',
      saveCopy: 'Másolat mentése',
      close: 'Szerkesztő bezárása',
      closeTooltip: 'Bezárás (Esc)'
    },
    crop: {
      free: 'Szabad',
      original: 'Eredeti',
      reset: 'Visszaállítás',
      resizeHandleAriaLabel: 'Vágás átméretezése: {handle}'
    },
    saveCopy: {
      progressAriaLabel: 'Másolat mentése',
      cancel: 'Mégse',
      cancelling: 'Megszakítás…',
      addingToLibrary: 'Hozzáadás a könyvtárhoz…',
      rendering: 'Másolat készítése…',
      saving: 'Másolat mentése…'
    },
    toast: {
      savedCopy: 'Mentve másolatként — az eredeti változatlan'
    },
    error: {
      webglUnavailable: 'Ez az eszköz nem tudja megjeleníteni a szerkesztőt (a WebGL nem érhető el).'
    },
    subject: {
      heading: 'Téma',
      reselect: 'Téma újbóli kijelölése',
      finding: 'Téma keresése…',
      cancel: 'Mégse',
      cancelled: 'A kijelölés megszakítva.',
      select: 'Téma kijelölése',
      failed: 'Ezen a fotón nem található téma.',
      tryAgain: 'Újra',
      target: 'Beállítások alkalmazása erre',
      targetSubject: 'Téma',
      targetBackground: 'Háttér',
      removeBackground: 'Háttér eltávolítása',
      reset: 'Téma szerkesztéseinek visszaállítása'
    }
  },
  subject: {
    setup: {
      title: 'Téma kijelölése',
      body: 'Megkeresi a fotó témáját, hogy külön állíthassa vagy leválaszthassa a hátteréről. Egy egyszeri {size} letöltés után teljesen ezen a számítógépen fut.',
      running: 'Letöltés…',
      cancelling: 'Megszakítás…',
      cancel: 'Mégse',
      download: 'Modell letöltése'
    }
  }
};

export default editing;
