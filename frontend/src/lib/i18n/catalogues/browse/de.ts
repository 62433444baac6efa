import type { BrowseCatalogue } from './types';

const items = '{count, plural, one {# Objekt} other {# Objekte}}';

const browseDe: BrowseCatalogue = {
  nav: {
    library: 'Mediathek',
    favorites: 'Favoriten',
    memories: 'Erinnerungen',
    recents: 'Zuletzt',
    people: 'Personen',
    albums: 'Alben',
    map: 'Karte',
    recentlyDeleted: 'Zuletzt gelöscht',
    search: 'Suchen',
    import: 'Importieren…',
    settings: 'Einstellungen',
    openSettings: 'Einstellungen öffnen',
    settingsTooltip: 'Einstellungen',
    sidebarAriaLabel: 'Bereiche der Mediathek',
    mediaTypes: {
      label: 'Medientypen',
      videos: 'Videos',
      selfies: 'Selfies',
      portrait: 'Porträt',
      panoramas: 'Panoramen',
      time_lapse: 'Zeitraffer',
      slo_mo: 'Zeitlupe',
      screenshots: 'Bildschirmfotos',
      // A soft hyphen: where the sidebar breaks the word.
      screen_recordings: 'Bildschirm\u00ADaufnahmen'
    },
    reorder: { moved: '{label} an Position {position} von {count} verschoben' }
  },
  chips: { browseModeAriaLabel: 'Ansicht', all: 'Alle', days: 'Tage', months: 'Monate', years: 'Jahre' },
  chrome: {
    expandSidebar: 'Seitenleiste einblenden',
    collapseSidebar: 'Seitenleiste ausblenden',
    expandSidebarTooltip: 'Seitenleiste einblenden ({keys})',
    collapseSidebarTooltip: 'Seitenleiste ausblenden ({keys})',
    mediaCount: items
  },
  timeline: {
    listAriaLabel: 'Foto-Zeitleiste',
    showMonthsAriaLabel: 'Die Monate von {period} zeigen',
    showDaysAriaLabel: 'Die Tage von {period} zeigen',
    showInAllAriaLabel: '{period} in „Alle“ zeigen',
    openPhotoAriaLabel: 'Ein Foto aus {period} öffnen',
    openPeriodAriaLabel: 'Alle Fotos aus {period} öffnen',
    moreCount: '+{count, number}',
    photoCount: '{count, plural, one {# Foto} other {# Fotos}}',
    libraryBegins: 'Hier beginnt deine Mediathek.'
  },
  grid: {
    empty: {
      heading: 'Noch keine Fotos.',
      body: 'Zieh einen Ordner mit Fotos auf dieses Fenster oder importiere mit der Taste unten die ersten Bilder.'
    },
    loadingPhotos: 'Fotos werden geladen…',
    nothingToShow: 'Nichts anzuzeigen.',
    photoGridAriaLabel: 'Fotoraster, {count, plural, one {# Foto} other {# Fotos}}',
    unknownDate: 'Unbekannt',
    dateScrubberAriaLabel: 'Datumsleiste',
    tile: { photoAriaLabel: 'Foto', videoAriaLabel: 'Video', missingBadge: 'Fehlt', editedTitle: 'Bearbeitet' },
    selectionBar: { selectedCount: '{count, number} ausgewählt', clear: 'Aufheben', clearAriaLabel: 'Auswahl aufheben' }
  },
  recents: {
    eyebrow: 'Zuletzt',
    subhead: 'Zuletzt hinzugefügt — neueste zuerst.',
    today: 'Heute',
    yesterday: 'Gestern',
    gridAriaLabel: 'Zuletzt hinzugefügte Fotos, {count, plural, one {# Foto} other {# Fotos}}',
    emptyState: 'Noch nichts da. Hinzugefügte Fotos erscheinen hier, die neuesten zuerst.'
  },
  recentlyDeleted: {
    eyebrow: 'Zuletzt gelöscht',
    subhead: 'Objekte bleiben 30 Tage erhalten und werden dann endgültig entfernt.',
    restore: 'Wiederherstellen',
    deleteForever: 'Endgültig löschen',
    selectHint: 'Wähle Fotos zum Wiederherstellen oder Löschen aus.',
    restoreFailed: 'Wiederherstellen fehlgeschlagen — das Objekt wurde womöglich endgültig entfernt.',
    confirmTitle: 'Endgültig löschen?',
    confirmDescription:
      '{count, plural, one {# Foto wird endgültig von der Festplatte gelöscht.} other {# Fotos werden endgültig von der Festplatte gelöscht.}}',
    cancel: 'Abbrechen',
    confirmAction: 'Ja, endgültig löschen',
    confirmDeleting: 'Wird gelöscht…',
    deletedFallback: 'Gelöscht',
    today: 'Heute',
    daysAgo: '{days, plural, one {vor # Tag} other {vor # Tagen}}',
    tileAriaLabel: 'Gelöschtes Foto',
    gridAriaLabel: 'Gelöschte Fotos, {count, plural, one {# Foto} other {# Fotos}}',
    emptyTitle: 'Keine gelöschten Objekte.',
    emptyBody: 'Fotos, die du aus der Mediathek löschst, bleiben hier 30 Tage lang.'
  },
  favorites: {
    countSubhead: items,
    emptyTitle: 'Noch keine Favoriten.',
    emptyBody: 'Klick auf das Herz eines Fotos, um es hier zu sammeln.'
  },
  memories: {
    eyebrow: 'An diesem Tag',
    loadingStatus: 'Wird geladen…',
    yearsAgo: '{years, plural, one {vor # Jahr} other {vor # Jahren}}',
    tilePhotoAriaLabel: 'Foto',
    emptyTitle: 'Heute keine Erinnerungen.',
    emptyBody: 'Fotos, die an diesem Tag in früheren Jahren entstanden, erscheinen hier.'
  },
  mediaTypes: {
    countSubhead: items,
    empty: {
      videos: { title: 'Noch keine Videos.', body: 'Importierte Videos erscheinen hier. Zieh Dateien irgendwohin, um sie hinzuzufügen.' },
      selfies: { title: 'Noch keine Selfies.', body: 'Fotos der Frontkamera werden beim Import automatisch erkannt.' },
      portrait: { title: 'Noch keine Porträtfotos.', body: 'Im Porträtmodus aufgenommene Fotos erscheinen hier nach dem Import.' },
      panoramas: { title: 'Noch keine Panoramen.', body: 'Breite Panoramaaufnahmen werden hier automatisch gesammelt.' },
      time_lapse: { title: 'Noch keine Zeitraffervideos.', body: 'Zeitrafferaufnahmen erscheinen hier, sobald du sie importierst.' },
      slo_mo: { title: 'Noch keine Zeitlupenvideos.', body: 'Aufnahmen mit hoher Bildrate erscheinen hier, sobald du sie importierst.' },
      screenshots: { title: 'Noch keine Bildschirmfotos.', body: 'Bildschirmfotos werden beim Import erkannt und hier gesammelt.' },
      screen_recordings: { title: 'Noch keine Bildschirmaufnahmen.', body: 'Bildschirmaufnahmen erscheinen hier, sobald du sie importierst.' }
    }
  },
  import: {
    splitButton: {
      import: 'Importieren',
      importTitle: 'Dateien importieren ({keys})',
      optionsAriaLabel: 'Importoptionen',
      importFiles: 'Dateien importieren…',
      importFolder: 'Ordner importieren…'
    },
    picker: { filterName: 'Fotos & Videos' },
    dropZone: { dropToImport: 'Zum Importieren loslassen' },
    dialog: {
      titleCancelling: 'Wird abgebrochen…',
      titleScanning: 'Dateien werden gesucht…',
      titleImporting: 'Wird importiert…',
      titleFinished: 'Import beendet',
      elapsedAriaLabel: 'Verstrichene Zeit',
      progressAriaLabel: 'Importfortschritt',
      scanningStatus: 'Ordner werden durchsucht…',
      statTotal: 'Gesamt',
      statImported: 'Importiert',
      statRestored: 'Wiederhergestellt',
      statSkipped: 'Übersprungen',
      statOtherFiles: 'Andere Dateien',
      statFailed: 'Fehlgeschlagen',
      headingCancelled: 'Import abgebrochen',
      headingFailure: 'Import mit Fehlern beendet',
      headingMixed: 'Import abgeschlossen',
      listLabelImportedAndRestored: 'Importiert & wiederhergestellt',
      listLabelRestored: 'Wiederhergestellt',
      listLabelImported: 'Importiert',
      noFilesImported: 'Keine Dateien importiert.',
      errorsHeading: 'Fehler',
      copyErrorsAriaLabel: 'Fehler in die Zwischenablage kopieren',
      copy: 'Kopieren',
      copied: 'Kopiert',
      otherFilesHeading: 'Andere Dateien',
      cancel: 'Abbrechen',
      hide: 'Ausblenden',
      close: 'Schließen'
    },
    summary: {
      headingPhotosAndVideos:
        '{photos, plural, one {# Foto} other {# Fotos}} und {videos, plural, one {# Video} other {# Videos}} importiert',
      headingPhotos: '{count, plural, one {# Foto} other {# Fotos}} importiert',
      headingVideos: '{count, plural, one {# Video} other {# Videos}} importiert',
      headingRestored: '{count, plural, one {# Foto} other {# Fotos}} wiederhergestellt',
      headingNothingImported: 'Nichts importiert',
      subtextImported: '{count, number} importiert',
      subtextRestored: '{count, number} wiederhergestellt',
      subtextFailed: '{count, number} fehlgeschlagen',
      subtextSkipped: '{count, number} übersprungen',
      subtextAlreadyInLibrary: '{count, number} schon in der Mediathek',
      subtextOtherFiles: '{count, plural, one {# andere Datei} other {# andere Dateien}}',
      subtextNotImported: '{count, number} nicht importiert',
      subtextElapsed: 'Fertig in {elapsed}'
    },
    importedList: {
      ariaLabel: 'Importierte Dateien',
      defaultEmptyLabel: 'Warten auf die erste Datei…',
      restoredBadge: 'Wiederhergestellt',
      moreCount: '…und {count} weitere'
    },
    toast: { showDetails: 'Details zeigen' }
  },
  menu: {
    open: 'Öffnen',
    edit: 'Bearbeiten',
    addToFavorites: 'Zu Favoriten hinzufügen',
    removeFromFavorites: 'Aus Favoriten entfernen',
    addToAlbum: 'Zu Album hinzufügen',
    noAlbums: 'Keine Alben',
    revealInFinder: 'Im Finder zeigen',
    revealInExplorer: 'Im Explorer zeigen',
    revealInFileManager: 'Im Dateimanager zeigen',
    copyImage: 'Bild kopieren',
    export: 'Exportieren…',
    deletePhotos: '{count, plural, one {Foto löschen} other {# Fotos löschen}}',
    restorePhotos: '{count, plural, one {Foto wiederherstellen} other {# Fotos wiederherstellen}}',
    deletePhotosPermanently: '{count, plural, one {Foto endgültig löschen} other {# Fotos endgültig löschen}}'
  },
  toast: {
    couldNotReveal: 'Die Datei konnte nicht im Finder gezeigt werden',
    couldNotRevealExplorer: 'Die Datei konnte nicht im Explorer gezeigt werden',
    couldNotRevealFileManager: 'Die Datei konnte nicht im Dateimanager gezeigt werden',
    restoredPhotos: '{count, plural, one {# Foto wiederhergestellt} other {# Fotos wiederhergestellt}}'
  },
  activity: {
    title: {
      cancelling: 'Wird abgebrochen…',
      import: { running: 'Fotos werden importiert', done: 'Import abgeschlossen', failed: 'Import mit Fehlern abgeschlossen' },
      faceScan: { running: 'Gesichter werden erkannt', done: 'Suche abgeschlossen', failed: 'Suche angehalten' },
      ocrScan: { running: 'Text in Fotos wird gelesen', done: 'Textindex fertig', failed: 'Textindex angehalten' },
      tagScan: { running: 'Szenen und Objekte werden verschlagwortet', done: 'Verschlagwortung fertig', failed: 'Verschlagwortung angehalten' },
      faceCrops: { running: 'Gesichtsvorschauen werden geschärft', done: 'Gesichtsvorschauen fertig', failed: 'Gesichtsvorschauen angehalten' },
      modelDownload: { running: 'Modelle werden geladen', done: 'Modelle installiert', failed: 'Download fehlgeschlagen' },
      thumbnails: { running: 'Miniaturen werden erstellt', done: 'Miniaturen fertig', failed: 'Miniaturen mit Fehlern fertig' },
      sync: { running: 'Mediathek wird abgeglichen', done: 'Mediathek ist aktuell', failed: 'Abgleich angehalten' }
    },
    ring: { idle: 'Keine Hintergrundaktivität', done: 'Alle Aufgaben abgeschlossen', label: 'Aktivität' },
    detail: { preparing: 'Wird vorbereitet…', paused: 'Pausiert, während du bearbeitest', waitingForShare: 'Wartet auf den freigegebenen Ordner' },
    popover: { heading: 'Aktivität', nothingRunning: 'Nichts läuft', cancelAll: 'Alle abbrechen', show: 'Anzeigen', cancelJob: '{job} abbrechen' }
  }
};

export default browseDe;
