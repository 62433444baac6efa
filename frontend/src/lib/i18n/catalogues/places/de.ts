const places = {
  map: {
    eyebrow: 'Karte',
    subheadWithLocation: '{count, plural, one {# Foto} other {# Fotos}} mit Ort',
    canvasAriaLabel: 'Karte der Fotos mit Ortsangabe',
    loadingStatus: 'Wird geladen …',
    emptyTitle: 'Noch keine Fotos mit Ortsdaten.',
    emptyBody: 'Mit dem Handy aufgenommene Fotos tragen meist GPS-Daten in ihren EXIF-Angaben. Sobald du welche importierst, erscheinen sie hier.',
    unavailableTitle: 'Die Karte braucht das Internet.',
    unavailableBody: 'Stelle eine Verbindung her oder lade in den Einstellungen die Offline-Weltkarte.',
    notInstalled: 'Die Weltkarte ist nicht installiert, daher werden nur die Orte deiner Fotos gezeigt.',
    openSettings: 'Karteneinstellungen öffnen',
    popup: {
      openPhotoAriaLabel: 'Foto öffnen',
      previousAriaLabel: 'Vorheriges Foto',
      nextAriaLabel: 'Nächstes Foto',
      counter: '{position, number} von {count, number}',
      multiplePhotosAriaLabel: 'Fotos an diesem Ort',
      singlePhotoAriaLabel: 'Fotovorschau'
    }
  },
  settings: {
    mapHeading: 'Karte',
    groupDescription: {
      map: 'Behalte eine Weltkarte auf diesem Computer für Zeiten ohne Internet.'
    },
    map: {
      packLabel: 'Offline-Weltkarte',
      packDescription: 'Länder, Küsten und große Städte ohne Internet',
      packSize: '{size} Download',
      installed: 'Installiert',
      downloading: 'Wird geladen …',
      cancel: 'Abbrechen',
      download: 'Laden',
      retry: 'Erneut versuchen',
      cacheLabel: 'Gespeicherte Kartenbereiche',
      cacheDescription: 'Orte, die du angesehen hast, bleiben offline auf der Karte.',
      cacheEmpty: 'Noch nichts gespeichert.',
      clear: 'Leeren'
    }
  }
};

export default places;
