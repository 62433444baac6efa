import type { Catalogue } from '../types';

import type viewingEn from './en';

// The English half's keys only: the sections it shares with the browsing half hold more.
type Viewing = { [K in keyof typeof viewingEn]: Pick<Catalogue[K], keyof (typeof viewingEn)[K]> };

const it: Viewing = {
  viewer: {
    dialogAriaLabel: 'Visualizzatore foto',
    closeAriaLabel: 'Chiudi il visualizzatore',
    photoAlt: 'Foto',
    loadingPhoto: 'Caricamento della foto…',
    fileMissing: 'Il file originale manca dalla cartella della libreria.',
    liveText: {
      overlayAriaLabel: 'Testo riconosciuto',
      looking: 'Ricerca del testo…',
      none: 'Nessun testo trovato',
      failed: 'Impossibile leggere il testo. Riprova.',
      runningElsewhere: 'Live Text è in esecuzione su “{device}”. Riprova quando avrà finito.'
    },
    toolbar: {
      liveTextAriaLabel: 'Attiva o disattiva Live Text',
      liveTextPhotosOnly: 'Live Text funziona sulle foto',
      liveText: 'Live Text',
      liveTextUnavailable: 'Configura Live Text nelle Impostazioni',
      editPhoto: 'Modifica foto',
      editVideoTooltip: 'La modifica dei video non è nella 1.0',
      addToFavorites: 'Aggiungi ai preferiti',
      removeFromFavorites: 'Rimuovi dai preferiti',
      toggleInfo: 'Mostra o nascondi il pannello informazioni',
      toggleInfoTooltip: 'Informazioni',
      deletePhoto: 'Elimina foto',
      deleteTooltip: 'Elimina',
      close: 'Chiudi il visualizzatore',
      closeTooltip: 'Chiudi (Esc)'
    },
    edgeNav: {
      previous: 'Foto precedente',
      previousTooltip: 'Precedente',
      next: 'Foto successiva',
      nextTooltip: 'Successiva'
    },
    info: {
      heading: 'Informazioni',
      ariaLabel: 'Informazioni sulla foto',
      filename: 'Nome file',
      captured: 'Scattata',
      dimensions: 'Dimensioni',
      size: 'Peso',
      tags: 'Etichette',
      tagsUnavailable: 'Non disponibile in questa versione',
      searchTag: 'Cerca {name}',
      location: 'Luogo',
      place: 'Località',
      rawDataDamaged: 'I dati immagine RAW sono danneggiati; questa è l’anteprima della fotocamera.'
    },
    exif: {
      make: 'Marca fotocamera',
      model: 'Modello fotocamera',
      lens: 'Obiettivo',
      exposure: 'Esposizione',
      aperture: 'Apertura',
      iso: 'ISO',
      focalLength: 'Lunghezza focale'
    },
    menu: {
      copyText: 'Copia testo',
      showLiveText: 'Mostra Live Text',
      hideLiveText: 'Nascondi Live Text',
      recognizeTextAgain: 'Riconosci di nuovo il testo',
      copySubject: 'Copia soggetto',
      exportSubject: 'Esporta soggetto…',
      addToFavorites: 'Aggiungi ai preferiti',
      removeFromFavorites: 'Rimuovi dai preferiti',
      addToAlbum: 'Aggiungi all’album',
      noAlbums: 'Nessun album',
      revealWindows: 'Mostra in Esplora file',
      revealMac: 'Mostra nel Finder',
      revealOther: 'Mostra nel gestore file',
      copyImage: 'Copia immagine',
      export: 'Esporta…',
      deletePhoto: 'Elimina foto'
    },
    video: {
      play: 'Riproduci',
      pause: 'Pausa',
      playTooltip: 'Riproduci (Spazio)',
      pauseTooltip: 'Pausa (Spazio)',
      mute: 'Disattiva audio',
      unmute: 'Riattiva audio',
      muteTooltip: 'Disattiva audio (M)',
      unmuteTooltip: 'Riattiva audio (M)',
      enterPip: 'Attiva picture-in-picture',
      exitPip: 'Esci da picture-in-picture',
      pipTooltip: 'Picture-in-picture',
      enterFullscreen: 'Schermo intero',
      exitFullscreen: 'Esci da schermo intero',
      fullscreenTooltip: 'Schermo intero (F)',
      seek: 'Posizione',
      preparing: 'Preparazione della riproduzione…',
      buffering: 'Buffering…',
      loading: 'Caricamento del video…',
      playbackFailed: 'Impossibile riprodurre il video.',
      formatUnsupported: 'Questo formato video non è supportato su questo sistema.'
    }
  },
  toast: {
    copiedText: 'Testo copiato',
    couldNotCopyText: 'Impossibile copiare il testo. Riprova.',
    selectingSubject: 'Selezione del soggetto…',
    subjectCopied: 'Soggetto copiato',
    subjectExported: 'Soggetto esportato',
    couldNotCopySubject: 'Impossibile copiare il soggetto. Riprova.',
    couldNotExportSubject: 'Impossibile esportare il soggetto. Riprova.',
    addedToAlbum:
      '{count, plural, one {# foto aggiunta a {albumName}} other {# foto aggiunte a {albumName}}}',
    unknownAlbumName: 'album',
    couldNotAddToAlbum: 'Impossibile aggiungere all’album',
    copiedImage: 'Immagine copiata',
    couldNotCopyImage: 'Impossibile copiare l’immagine',
    exportedPhotos: '{count, plural, one {# foto esportata} other {# foto esportate}}',
    exportedPhotosPartial:
      'Esportate {exported} di {total, plural, one {# foto} other {# foto}} — {failed} non riuscite',
    exportFailed: 'Esportazione non riuscita',
    couldNotUpdateFavorites: 'Impossibile aggiornare i preferiti',
    setAsKeyPhoto: 'Foto di copertina impostata',
    couldNotSetKeyPhoto: 'Impossibile impostare la foto di copertina',
    removedFromAlbum:
      '{count, plural, one {# foto rimossa da {albumName}} other {# foto rimosse da {albumName}}}',
    couldNotRemoveFromAlbum: 'Impossibile rimuovere dall’album',
    deletedPhotos: '{count, plural, one {# foto eliminata} other {# foto eliminate}}',
    couldNotDelete: 'Impossibile eliminare'
  },
  albums: {
    eyebrow: 'Album',
    countSubhead: '{count, plural, one {# album} other {# album}}',
    newAlbum: 'Nuovo album',
    emptyTitle: 'Ancora nessun album.',
    emptyBody: 'Crea un album per organizzare le tue foto.',
    sort: {
      custom: 'Ordine personalizzato',
      nameAsc: 'Nome A–Z',
      nameDesc: 'Nome Z–A',
      newest: 'Più recenti prima'
    },
    smartAlbumCaption: 'Album smart',
    assetCount: '{count, plural, one {# foto} other {# foto}}',
    renameAlbumAriaLabel: 'Nome album',
    loadingStatus: 'Caricamento…',
    backAriaLabel: 'Torna agli album',
    fallbackName: 'Album',
    renameAlbum: 'Rinomina album',
    deleteAlbum: 'Elimina album',
    emptyState: 'Ancora nessuna foto. Trascina qui le foto dalla libreria per aggiungerle.',
    photoAriaLabel: 'Foto',
    videoAriaLabel: 'Video',
    deleteConfirmTitle: 'Eliminare l’album «{name}»?',
    deleteConfirmDescription: 'Le foto restano nella libreria — viene rimosso solo l’album.',
    cancel: 'Annulla',
    deleting: 'Eliminazione…',
    rename: 'Rinomina',
    delete: 'Elimina',
    setCover: 'Imposta come copertina',
    removeFromAlbum: 'Rimuovi dall’album',
    open: 'Apri'
  },
  search: {
    title: 'Cerca nella libreria',
    description: 'Cerca tra persone, luoghi, album e foto.',
    addTagPlaceholder: 'Aggiungi un’etichetta o cerca…',
    inputPlaceholder: 'Cerca foto, persone, luoghi, album…',
    dismissErrorAriaLabel: 'Chiudi',
    noMatches: 'Nessun risultato.',
    groupPeople: 'Persone',
    groupPlaces: 'Luoghi',
    groupAlbums: 'Album',
    groupTags: 'Etichette',
    groupPhotos: 'Foto',
    nothingLeft: 'Nessun’altra etichetta restringe ulteriormente queste foto.',
    kindVideo: 'video',
    kindLive: 'live',
    hintAddTag: 'aggiungi etichetta',
    hintRemoveTag: 'rimuovi l’ultima',
    hintTheme: 'tema',
    searching: 'Ricerca…',
    themesLabel: 'Temi',
    removeTag: 'Rimuovi {name}',
    photosWithTags: '{count, plural, one {# foto ha} other {# foto hanno}} {tags}'
  }
};

export default it;
