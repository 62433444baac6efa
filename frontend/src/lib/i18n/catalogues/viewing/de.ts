import type { Catalogue } from '../types';

import type viewingEn from './en';

// The English half's keys only: the sections it shares with the browsing half hold more.
type Viewing = { [K in keyof typeof viewingEn]: Pick<Catalogue[K], keyof (typeof viewingEn)[K]> };

const de: Viewing = {
  viewer: {
    dialogAriaLabel: 'Fotoanzeige',
    closeAriaLabel: 'Anzeige schließen',
    photoAlt: 'Foto',
    loadingPhoto: 'Foto wird geladen …',
    fileMissing: 'Die Originaldatei fehlt im Ordner der Mediathek.',
    liveText: {
      overlayAriaLabel: 'Erkannter Text',
      looking: 'Text wird gesucht …',
      none: 'Kein Text gefunden',
      failed: 'Der Text konnte nicht gelesen werden. Versuche es erneut.',
      runningElsewhere: 'Live Text läuft auf „{device}“. Versuche es erneut, wenn es fertig ist.'
    },
    toolbar: {
      liveTextAriaLabel: 'Live Text ein- oder ausblenden',
      liveTextPhotosOnly: 'Live Text funktioniert bei Fotos',
      liveText: 'Live Text',
      liveTextUnavailable: 'Live Text in den Einstellungen einrichten',
      editPhoto: 'Foto bearbeiten',
      editVideoTooltip: 'Videobearbeitung gibt es in 1.0 nicht',
      addToFavorites: 'Zu Favoriten hinzufügen',
      removeFromFavorites: 'Aus Favoriten entfernen',
      toggleInfo: 'Informationsbereich ein- oder ausblenden',
      toggleInfoTooltip: 'Informationen',
      deletePhoto: 'Foto löschen',
      deleteTooltip: 'Löschen',
      close: 'Anzeige schließen',
      closeTooltip: 'Schließen (Esc)'
    },
    edgeNav: {
      previous: 'Vorheriges Foto',
      previousTooltip: 'Zurück',
      next: 'Nächstes Foto',
      nextTooltip: 'Weiter'
    },
    info: {
      heading: 'Informationen',
      ariaLabel: 'Fotoinformationen',
      filename: 'Dateiname',
      captured: 'Aufgenommen',
      dimensions: 'Abmessungen',
      size: 'Größe',
      tags: 'Schlagwörter',
      tagsUnavailable: 'In dieser Version nicht verfügbar',
      searchTag: 'Nach {name} suchen',
      location: 'Ort',
      place: 'Ortsname',
      rawDataDamaged: 'Die RAW-Bilddaten sind beschädigt; dies ist die Vorschau der Kamera.'
    },
    exif: {
      make: 'Kamerahersteller',
      model: 'Kameramodell',
      lens: 'Objektiv',
      exposure: 'Belichtung',
      aperture: 'Blende',
      iso: 'ISO',
      focalLength: 'Brennweite'
    },
    menu: {
      copyText: 'Text kopieren',
      showLiveText: 'Live Text einblenden',
      hideLiveText: 'Live Text ausblenden',
      recognizeTextAgain: 'Text erneut erkennen',
      copySubject: 'Motiv kopieren',
      exportSubject: 'Motiv exportieren…',
      addToFavorites: 'Zu Favoriten hinzufügen',
      removeFromFavorites: 'Aus Favoriten entfernen',
      addToAlbum: 'Zu Album hinzufügen',
      noAlbums: 'Keine Alben',
      revealWindows: 'Im Explorer anzeigen',
      revealMac: 'Im Finder zeigen',
      revealOther: 'Im Dateimanager anzeigen',
      copyImage: 'Bild kopieren',
      export: 'Exportieren …',
      deletePhoto: 'Foto löschen'
    },
    video: {
      play: 'Abspielen',
      pause: 'Pause',
      playTooltip: 'Abspielen (Leertaste)',
      pauseTooltip: 'Pause (Leertaste)',
      mute: 'Stumm schalten',
      unmute: 'Ton einschalten',
      muteTooltip: 'Stumm schalten (M)',
      unmuteTooltip: 'Ton einschalten (M)',
      enterPip: 'Bild-in-Bild starten',
      exitPip: 'Bild-in-Bild beenden',
      pipTooltip: 'Bild-in-Bild',
      enterFullscreen: 'Vollbild',
      exitFullscreen: 'Vollbild beenden',
      fullscreenTooltip: 'Vollbild (F)',
      seek: 'Springen',
      preparing: 'Wiedergabe wird vorbereitet …',
      buffering: 'Puffern …',
      loading: 'Video wird geladen …',
      playbackFailed: 'Das Video konnte nicht abgespielt werden.',
      formatUnsupported: 'Dieses Videoformat wird auf diesem System nicht unterstützt.'
    }
  },
  toast: {
    copiedText: 'Text kopiert',
    couldNotCopyText: 'Der Text konnte nicht kopiert werden. Versuche es erneut.',
    selectingSubject: 'Motiv wird ausgewählt…',
    subjectCopied: 'Motiv kopiert',
    subjectExported: 'Motiv exportiert',
    couldNotCopySubject: 'Das Motiv konnte nicht kopiert werden. Versuchen Sie es erneut.',
    couldNotExportSubject: 'Das Motiv konnte nicht exportiert werden. Versuchen Sie es erneut.',
    addedToAlbum:
      '{count, plural, one {# Foto zu {albumName} hinzugefügt} other {# Fotos zu {albumName} hinzugefügt}}',
    unknownAlbumName: 'Album',
    couldNotAddToAlbum: 'Hinzufügen zum Album fehlgeschlagen',
    copiedImage: 'Bild kopiert',
    couldNotCopyImage: 'Das Bild konnte nicht kopiert werden',
    exportedPhotos: '{count, plural, one {# Foto exportiert} other {# Fotos exportiert}}',
    exportedPhotosPartial:
      '{exported} von {total, plural, one {# Foto} other {# Fotos}} exportiert — {failed} fehlgeschlagen',
    exportFailed: 'Export fehlgeschlagen',
    couldNotUpdateFavorites: 'Favoriten konnten nicht geändert werden',
    setAsKeyPhoto: 'Als Titelbild festgelegt',
    couldNotSetKeyPhoto: 'Titelbild konnte nicht festgelegt werden',
    removedFromAlbum:
      '{count, plural, one {# Foto aus {albumName} entfernt} other {# Fotos aus {albumName} entfernt}}',
    couldNotRemoveFromAlbum: 'Entfernen aus dem Album fehlgeschlagen',
    deletedPhotos: '{count, plural, one {# Foto gelöscht} other {# Fotos gelöscht}}',
    couldNotDelete: 'Löschen fehlgeschlagen'
  },
  albums: {
    eyebrow: 'Alben',
    countSubhead: '{count, plural, one {# Album} other {# Alben}}',
    newAlbum: 'Neues Album',
    emptyTitle: 'Noch keine Alben.',
    emptyBody: 'Erstelle ein Album, um deine Fotos zu ordnen.',
    sort: {
      custom: 'Eigene Reihenfolge',
      nameAsc: 'Name A–Z',
      nameDesc: 'Name Z–A',
      newest: 'Neueste zuerst'
    },
    smartAlbumCaption: 'Intelligentes Album',
    assetCount: '{count, plural, one {# Foto} other {# Fotos}}',
    renameAlbumAriaLabel: 'Albumname',
    loadingStatus: 'Wird geladen …',
    backAriaLabel: 'Zurück zu den Alben',
    fallbackName: 'Album',
    renameAlbum: 'Album umbenennen',
    deleteAlbum: 'Album löschen',
    emptyState: 'Noch keine Fotos. Ziehe Fotos aus der Mediathek hierher, um sie hinzuzufügen.',
    photoAriaLabel: 'Foto',
    videoAriaLabel: 'Video',
    deleteConfirmTitle: 'Album „{name}“ löschen?',
    deleteConfirmDescription: 'Die Fotos bleiben in der Mediathek — nur das Album wird entfernt.',
    cancel: 'Abbrechen',
    deleting: 'Wird gelöscht …',
    rename: 'Umbenennen',
    delete: 'Löschen',
    setCover: 'Als Titelbild festlegen',
    removeFromAlbum: 'Aus Album entfernen',
    open: 'Öffnen'
  },
  search: {
    title: 'Mediathek durchsuchen',
    description: 'Suche in Personen, Orten, Alben und Fotos.',
    addTagPlaceholder: 'Schlagwort hinzufügen oder suchen …',
    inputPlaceholder: 'Fotos, Personen, Orte, Alben suchen …',
    dismissErrorAriaLabel: 'Schließen',
    noMatches: 'Keine Treffer.',
    groupPeople: 'Personen',
    groupPlaces: 'Orte',
    groupAlbums: 'Alben',
    groupTags: 'Schlagwörter',
    groupPhotos: 'Fotos',
    nothingLeft: 'Kein weiteres Schlagwort grenzt diese Fotos weiter ein.',
    kindVideo: 'Video',
    kindLive: 'Live',
    hintAddTag: 'Schlagwort hinzufügen',
    hintRemoveTag: 'letztes entfernen',
    hintTheme: 'Thema',
    searching: 'Suche läuft …',
    themesLabel: 'Themen',
    removeTag: '{name} entfernen',
    photosWithTags: '{count, plural, one {# Foto hat} other {# Fotos haben}} {tags}'
  }
};

export default de;
