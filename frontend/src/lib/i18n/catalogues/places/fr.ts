const places = {
  map: {
    eyebrow: 'Carte',
    subheadWithLocation: '{count, plural, one {# photo} other {# photos}} avec lieu',
    canvasAriaLabel: 'Carte des photos géolocalisées',
    loadingStatus: 'Chargement…',
    emptyTitle: 'Aucune photo avec des données de lieu pour l’instant.',
    emptyBody: 'Les photos prises avec un téléphone portent en général leur GPS dans leurs EXIF. Dès que vous en importez, elles apparaissent ici.',
    unavailableTitle: 'La carte a besoin d’internet.',
    unavailableBody: 'Connectez-vous, ou téléchargez la carte du monde hors ligne dans les Réglages.',
    notInstalled: 'La carte du monde n’est pas installée : seuls les lieux de vos photos sont affichés.',
    openSettings: 'Ouvrir les réglages de la carte',
    popup: {
      openPhotoAriaLabel: 'Ouvrir la photo',
      previousAriaLabel: 'Photo précédente',
      nextAriaLabel: 'Photo suivante',
      counter: '{position, number} sur {count, number}',
      multiplePhotosAriaLabel: 'Photos à cet endroit',
      singlePhotoAriaLabel: 'Aperçu de la photo'
    }
  },
  settings: {
    mapHeading: 'Carte',
    groupDescription: {
      map: 'Gardez une carte du monde sur cet ordinateur pour quand vous êtes hors ligne.'
    },
    map: {
      packLabel: 'Carte du monde hors ligne',
      packDescription: 'Pays, côtes et grandes villes sans internet',
      packSize: '{size} à télécharger',
      installed: 'Installée',
      downloading: 'Téléchargement…',
      cancel: 'Annuler',
      download: 'Télécharger',
      retry: 'Réessayer',
      cacheLabel: 'Zones de carte enregistrées',
      cacheDescription: 'Les lieux que vous avez regardés restent sur la carte hors ligne.',
      cacheEmpty: 'Rien d’enregistré pour l’instant.',
      clear: 'Vider'
    }
  }
};

export default places;
