const places = {
  map: {
    eyebrow: 'Mappa',
    subheadWithLocation: '{count, plural, one {# foto} other {# foto}} con posizione',
    canvasAriaLabel: 'Mappa delle foto geolocalizzate',
    loadingStatus: 'Caricamento…',
    emptyTitle: 'Ancora nessuna foto con dati di posizione.',
    emptyBody: 'Le foto scattate con il telefono di solito hanno il GPS nei dati EXIF. Appena ne importi qualcuna, compariranno qui.',
    unavailableTitle: 'La mappa ha bisogno di internet.',
    unavailableBody: 'Connettiti, oppure scarica la mappa del mondo offline nelle Impostazioni.',
    notInstalled: 'La mappa del mondo non è installata, quindi vengono mostrati solo i luoghi delle tue foto.',
    openSettings: 'Apri le impostazioni della mappa',
    popup: {
      openPhotoAriaLabel: 'Apri la foto',
      previousAriaLabel: 'Foto precedente',
      nextAriaLabel: 'Foto successiva',
      counter: '{position, number} di {count, number}',
      multiplePhotosAriaLabel: 'Foto in questo luogo',
      singlePhotoAriaLabel: 'Anteprima della foto'
    }
  },
  settings: {
    mapHeading: 'Mappa',
    groupDescription: {
      map: 'Tieni una mappa del mondo su questo computer per quando sei offline.'
    },
    map: {
      packLabel: 'Mappa del mondo offline',
      packDescription: 'Paesi, coste e grandi città senza internet',
      packSize: '{size} da scaricare',
      installed: 'Installata',
      downloading: 'Download in corso…',
      cancel: 'Annulla',
      download: 'Scarica',
      retry: 'Riprova',
      cacheLabel: 'Zone della mappa salvate',
      cacheDescription: 'I luoghi che hai guardato restano sulla mappa anche offline.',
      cacheEmpty: 'Ancora niente di salvato.',
      clear: 'Svuota'
    }
  }
};

export default places;
