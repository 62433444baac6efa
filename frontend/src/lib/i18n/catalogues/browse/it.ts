import type { BrowseCatalogue } from './types';

const items = '{count, plural, one {# elemento} other {# elementi}}';

const browseIt: BrowseCatalogue = {
  nav: {
    library: 'Libreria',
    favorites: 'Preferiti',
    memories: 'Ricordi',
    recents: 'Recenti',
    people: 'Persone',
    albums: 'Album',
    map: 'Mappa',
    recentlyDeleted: 'Eliminati di recente',
    search: 'Cerca',
    import: 'Importa…',
    settings: 'Impostazioni',
    openSettings: 'Apri le impostazioni',
    settingsTooltip: 'Impostazioni',
    sidebarAriaLabel: 'Sezioni della libreria',
    mediaTypes: {
      label: 'Tipi di media',
      videos: 'Video',
      selfies: 'Selfie',
      portrait: 'Ritratto',
      panoramas: 'Panoramiche',
      time_lapse: 'Time-lapse',
      slo_mo: 'Slow motion',
      screenshots: 'Schermate',
      screen_recordings: 'Registrazioni dello schermo'
    },
    reorder: { moved: '{label} spostato alla posizione {position} di {count}' }
  },
  chips: { browseModeAriaLabel: 'Modalità di visualizzazione', all: 'Tutto', days: 'Giorni', months: 'Mesi', years: 'Anni' },
  chrome: {
    expandSidebar: 'Mostra la barra laterale',
    collapseSidebar: 'Nascondi la barra laterale',
    expandSidebarTooltip: 'Mostra la barra laterale ({keys})',
    collapseSidebarTooltip: 'Nascondi la barra laterale ({keys})',
    mediaCount: items
  },
  timeline: {
    listAriaLabel: 'Cronologia delle foto',
    showMonthsAriaLabel: 'Mostra i mesi di {period}',
    showDaysAriaLabel: 'Mostra i giorni di {period}',
    showInAllAriaLabel: 'Mostra {period} in Tutto',
    openPhotoAriaLabel: 'Apri una foto di {period}',
    openPeriodAriaLabel: 'Apri tutte le foto di {period}',
    moreCount: '+{count, number}',
    photoCount: '{count, plural, one {# foto} other {# foto}}',
    libraryBegins: 'Qui comincia la tua libreria.'
  },
  grid: {
    empty: {
      heading: 'Ancora nessuna foto.',
      body: 'Trascina una cartella di foto su questa finestra, o importa con il pulsante qui sotto per aggiungere il primo gruppo.'
    },
    loadingPhotos: 'Caricamento delle foto…',
    nothingToShow: 'Niente da mostrare.',
    photoGridAriaLabel: 'Griglia di foto, {count, plural, one {# foto} other {# foto}}',
    unknownDate: 'Sconosciuta',
    dateScrubberAriaLabel: 'Barra delle date',
    tile: { photoAriaLabel: 'Foto', videoAriaLabel: 'Video', missingBadge: 'Mancante', editedTitle: 'Modificata' },
    selectionBar: { selectedCount: '{count, number} selezionati', clear: 'Annulla', clearAriaLabel: 'Annulla la selezione' }
  },
  recents: {
    eyebrow: 'Recenti',
    subhead: 'Aggiunti di recente — prima i più nuovi.',
    today: 'Oggi',
    yesterday: 'Ieri',
    gridAriaLabel: 'Foto aggiunte di recente, {count, plural, one {# foto} other {# foto}}',
    emptyState: 'Ancora niente. Le foto che aggiungi compaiono qui, prima le più nuove.'
  },
  recentlyDeleted: {
    eyebrow: 'Eliminati di recente',
    subhead: 'Gli elementi restano per 30 giorni, poi vengono rimossi definitivamente.',
    restore: 'Ripristina',
    deleteForever: 'Elimina definitivamente',
    selectHint: 'Seleziona le foto da ripristinare o eliminare.',
    restoreFailed: 'Impossibile ripristinare — l’elemento potrebbe essere stato rimosso definitivamente.',
    confirmTitle: 'Eliminare definitivamente?',
    confirmDescription:
      '{count, plural, one {# foto verrà eliminata definitivamente dal disco.} other {# foto verranno eliminate definitivamente dal disco.}}',
    cancel: 'Annulla',
    confirmAction: 'Sì, elimina definitivamente',
    confirmDeleting: 'Eliminazione…',
    deletedFallback: 'Eliminata',
    today: 'Oggi',
    daysAgo: '{days, plural, one {# giorno fa} other {# giorni fa}}',
    tileAriaLabel: 'Foto eliminata',
    gridAriaLabel: 'Foto eliminate, {count, plural, one {# foto} other {# foto}}',
    emptyTitle: 'Nessun elemento eliminato.',
    emptyBody: 'Le foto che elimini dalla libreria restano qui per 30 giorni.'
  },
  favorites: {
    countSubhead: items,
    emptyTitle: 'Ancora nessun preferito.',
    emptyBody: 'Fai clic sul cuore di una foto per tenerla qui.'
  },
  memories: {
    eyebrow: 'In questo giorno',
    loadingStatus: 'Caricamento…',
    yearsAgo: '{years, plural, one {# anno fa} other {# anni fa}}',
    tilePhotoAriaLabel: 'Foto',
    emptyTitle: 'Nessun ricordo oggi.',
    emptyBody: 'Le foto scattate in questo giorno negli anni passati compariranno qui.'
  },
  mediaTypes: {
    countSubhead: items,
    empty: {
      videos: { title: 'Ancora nessun video.', body: 'I video che importi compaiono qui. Trascina i file ovunque per aggiungerli.' },
      selfies: { title: 'Ancora nessun selfie.', body: 'Le foto della fotocamera anteriore vengono riconosciute automaticamente all’importazione.' },
      portrait: { title: 'Ancora nessuna foto Ritratto.', body: 'Le foto scattate in modalità Ritratto compaiono qui dopo l’importazione.' },
      panoramas: { title: 'Ancora nessuna panoramica.', body: 'Le riprese panoramiche vengono raccolte qui automaticamente.' },
      time_lapse: { title: 'Ancora nessun video time-lapse.', body: 'Le riprese time-lapse compaiono qui quando le importi.' },
      slo_mo: { title: 'Ancora nessun video in slow motion.', body: 'Le riprese ad alta frequenza di fotogrammi compaiono qui quando le importi.' },
      screenshots: { title: 'Ancora nessuna schermata.', body: 'Le schermate vengono riconosciute e raccolte qui all’importazione.' },
      screen_recordings: { title: 'Ancora nessuna registrazione dello schermo.', body: 'Le registrazioni dello schermo compaiono qui quando le importi.' }
    }
  },
  import: {
    splitButton: {
      import: 'Importa',
      importTitle: 'Importa file ({keys})',
      optionsAriaLabel: 'Opzioni di importazione',
      importFiles: 'Importa file…',
      importFolder: 'Importa cartella…'
    },
    picker: { filterName: 'Foto e video' },
    dropZone: { dropToImport: 'Rilascia per importare' },
    dialog: {
      titleCancelling: 'Annullamento…',
      titleScanning: 'Ricerca dei file…',
      titleImporting: 'Importazione…',
      titleFinished: 'Importazione terminata',
      elapsedAriaLabel: 'Tempo trascorso',
      progressAriaLabel: 'Avanzamento dell’importazione',
      scanningStatus: 'Esplorazione delle cartelle…',
      statTotal: 'Totale',
      statImported: 'Importati',
      statRestored: 'Ripristinati',
      statSkipped: 'Saltati',
      statOtherFiles: 'Altri file',
      statFailed: 'Non riusciti',
      headingCancelled: 'Importazione annullata',
      headingFailure: 'Importazione terminata con errori',
      headingMixed: 'Importazione completata',
      listLabelImportedAndRestored: 'Importati e ripristinati',
      listLabelRestored: 'Ripristinati',
      listLabelImported: 'Importati',
      noFilesImported: 'Nessun file importato.',
      errorsHeading: 'Errori',
      copyErrorsAriaLabel: 'Copia gli errori negli appunti',
      copy: 'Copia',
      copied: 'Copiato',
      otherFilesHeading: 'Altri file',
      cancel: 'Annulla',
      hide: 'Nascondi',
      close: 'Chiudi'
    },
    summary: {
      headingPhotosAndVideos:
        '{photos, plural, one {# foto importata} other {# foto importate}} e {videos, plural, one {# video} other {# video}}',
      headingPhotos: '{count, plural, one {# foto importata} other {# foto importate}}',
      headingVideos: '{count, plural, one {# video importato} other {# video importati}}',
      headingRestored: '{count, plural, one {# foto ripristinata} other {# foto ripristinate}}',
      headingNothingImported: 'Niente importato',
      subtextImported: '{count, number} importati',
      subtextRestored: '{count, number} ripristinati',
      subtextFailed: '{count, number} non riusciti',
      subtextSkipped: '{count, number} saltati',
      subtextAlreadyInLibrary: '{count, number} già nella libreria',
      subtextOtherFiles: '{count, plural, one {# altro file} other {# altri file}}',
      subtextNotImported: '{count, number} non importati',
      subtextElapsed: 'Fatto in {elapsed}'
    },
    importedList: {
      ariaLabel: 'File importati',
      defaultEmptyLabel: 'In attesa del primo file…',
      restoredBadge: 'Ripristinato',
      moreCount: '…e altri {count}'
    },
    toast: { showDetails: 'Mostra dettagli' }
  },
  menu: {
    open: 'Apri',
    edit: 'Modifica',
    addToFavorites: 'Aggiungi ai preferiti',
    removeFromFavorites: 'Rimuovi dai preferiti',
    addToAlbum: 'Aggiungi all’album',
    noAlbums: 'Nessun album',
    revealInFinder: 'Mostra nel Finder',
    revealInExplorer: 'Mostra in Esplora file',
    revealInFileManager: 'Mostra nel file manager',
    copyImage: 'Copia immagine',
    export: 'Esporta…',
    deletePhotos: '{count, plural, one {Elimina foto} other {Elimina # foto}}',
    restorePhotos: '{count, plural, one {Ripristina foto} other {Ripristina # foto}}',
    deletePhotosPermanently: '{count, plural, one {Elimina foto definitivamente} other {Elimina # foto definitivamente}}'
  },
  toast: {
    couldNotReveal: 'Impossibile mostrare il file nel Finder',
    couldNotRevealExplorer: 'Impossibile mostrare il file in Esplora file',
    couldNotRevealFileManager: 'Impossibile mostrare il file nel file manager',
    restoredPhotos: '{count, plural, one {# foto ripristinata} other {# foto ripristinate}}'
  },
  activity: {
    title: {
      cancelling: 'Annullamento…',
      import: { running: 'Importazione foto', done: 'Importazione completata', failed: 'Importazione completata con errori' },
      faceScan: { running: 'Scansione dei volti', done: 'Scansione completata', failed: 'Scansione interrotta' },
      ocrScan: { running: 'Lettura del testo nelle foto', done: 'Indice del testo completato', failed: 'Indicizzazione del testo interrotta' },
      tagScan: { running: 'Etichettatura di scene e oggetti', done: 'Etichettatura completata', failed: 'Etichettatura interrotta' },
      faceCrops: { running: 'Nitidezza delle anteprime dei volti', done: 'Anteprime dei volti pronte', failed: 'Anteprime dei volti interrotte' },
      modelDownload: { running: 'Download dei modelli', done: 'Modelli installati', failed: 'Download non riuscito' },
      thumbnails: { running: 'Creazione delle miniature', done: 'Miniature pronte', failed: 'Miniature completate con errori' },
      sync: { running: 'Sincronizzazione della libreria', done: 'Libreria aggiornata', failed: 'Sincronizzazione interrotta' }
    },
    ring: { idle: 'Nessuna attività in background', done: 'Tutte le attività completate', label: 'Attività' },
    detail: { preparing: 'Preparazione…', paused: 'In pausa durante la modifica', waitingForShare: 'In attesa della cartella condivisa' },
    popover: { heading: 'Attività', nothingRunning: 'Nulla in corso', cancelAll: 'Annulla tutto', show: 'Mostra', cancelJob: 'Annulla {job}' }
  }
};

export default browseIt;
