import type { BrowseCatalogue } from './types';

const items = '{count, plural, one {# élément} other {# éléments}}';

const browseFr: BrowseCatalogue = {
  nav: {
    library: 'Photothèque',
    favorites: 'Favoris',
    memories: 'Souvenirs',
    recents: 'Récents',
    people: 'Personnes',
    albums: 'Albums',
    map: 'Carte',
    recentlyDeleted: 'Supprimés récemment',
    search: 'Recherche',
    import: 'Importer…',
    settings: 'Réglages',
    openSettings: 'Ouvrir les réglages',
    settingsTooltip: 'Réglages',
    sidebarAriaLabel: 'Sections de la photothèque',
    mediaTypes: {
      label: 'Types de médias',
      videos: 'Vidéos',
      selfies: 'Selfies',
      portrait: 'Portrait',
      panoramas: 'Panoramas',
      time_lapse: 'Accéléré',
      slo_mo: 'Ralenti',
      screenshots: 'Captures d’écran',
      screen_recordings: 'Enregistrements d’écran'
    },
    reorder: { moved: '{label} déplacé en position {position} sur {count}' }
  },
  chips: { browseModeAriaLabel: 'Mode d’affichage', all: 'Tout', days: 'Jours', months: 'Mois', years: 'Années' },
  chrome: {
    expandSidebar: 'Afficher la barre latérale',
    collapseSidebar: 'Masquer la barre latérale',
    expandSidebarTooltip: 'Afficher la barre latérale ({keys})',
    collapseSidebarTooltip: 'Masquer la barre latérale ({keys})',
    mediaCount: items
  },
  timeline: {
    listAriaLabel: 'Chronologie des photos',
    showMonthsAriaLabel: 'Afficher les mois de {period}',
    showDaysAriaLabel: 'Afficher les jours de {period}',
    showInAllAriaLabel: 'Afficher {period} dans Tout',
    openPhotoAriaLabel: 'Ouvrir une photo de {period}',
    openPeriodAriaLabel: 'Ouvrir toutes les photos de {period}',
    moreCount: '+{count, number}',
    photoCount: '{count, plural, one {# photo} other {# photos}}',
    libraryBegins: 'Votre photothèque commence ici.'
  },
  grid: {
    empty: {
      heading: 'Pas encore de photos.',
      body: 'Déposez un dossier de photos sur cette fenêtre, ou importez avec le bouton ci-dessous pour ajouter un premier lot.'
    },
    loadingPhotos: 'Chargement des photos…',
    nothingToShow: 'Rien à afficher.',
    photoGridAriaLabel: 'Grille de photos, {count, plural, one {# photo} other {# photos}}',
    unknownDate: 'Inconnue',
    dateScrubberAriaLabel: 'Curseur de dates',
    tile: { photoAriaLabel: 'Photo', videoAriaLabel: 'Vidéo', missingBadge: 'Manquant', editedTitle: 'Modifiée' },
    selectionBar: {
      selectedCount: '{count, number} sélectionné(s)',
      clear: 'Effacer',
      clearAriaLabel: 'Effacer la sélection'
    }
  },
  recents: {
    eyebrow: 'Récents',
    subhead: 'Ajouts récents — les plus récents d’abord.',
    today: 'Aujourd’hui',
    yesterday: 'Hier',
    gridAriaLabel: 'Photos ajoutées récemment, {count, plural, one {# photo} other {# photos}}',
    emptyState: 'Rien pour l’instant. Les photos ajoutées apparaissent ici, les plus récentes d’abord.'
  },
  recentlyDeleted: {
    eyebrow: 'Supprimés récemment',
    subhead: 'Les éléments sont conservés 30 jours, puis supprimés définitivement.',
    restore: 'Restaurer',
    deleteForever: 'Supprimer définitivement',
    selectHint: 'Sélectionnez des photos à restaurer ou à supprimer.',
    restoreFailed: 'Restauration impossible — l’élément a peut-être été supprimé définitivement.',
    confirmTitle: 'Supprimer définitivement ?',
    confirmDescription:
      '{count, plural, one {# photo sera définitivement supprimée du disque.} other {# photos seront définitivement supprimées du disque.}}',
    cancel: 'Annuler',
    confirmAction: 'Oui, supprimer définitivement',
    confirmDeleting: 'Suppression…',
    deletedFallback: 'Supprimée',
    today: 'Aujourd’hui',
    daysAgo: '{days, plural, one {il y a # jour} other {il y a # jours}}',
    tileAriaLabel: 'Photo supprimée',
    gridAriaLabel: 'Photos supprimées, {count, plural, one {# photo} other {# photos}}',
    emptyTitle: 'Aucun élément supprimé.',
    emptyBody: 'Les photos supprimées de votre photothèque restent ici pendant 30 jours.'
  },
  favorites: {
    countSubhead: items,
    emptyTitle: 'Pas encore de favoris.',
    emptyBody: 'Cliquez sur le cœur d’une photo pour la garder ici.'
  },
  memories: {
    eyebrow: 'Ce jour-là',
    loadingStatus: 'Chargement…',
    yearsAgo: '{years, plural, one {il y a # an} other {il y a # ans}}',
    tilePhotoAriaLabel: 'Photo',
    emptyTitle: 'Aucun souvenir aujourd’hui.',
    emptyBody: 'Les photos prises ce jour-là les années précédentes apparaîtront ici.'
  },
  mediaTypes: {
    countSubhead: items,
    empty: {
      videos: { title: 'Pas encore de vidéos.', body: 'Les vidéos importées apparaissent ici. Déposez des fichiers n’importe où pour les ajouter.' },
      selfies: { title: 'Pas encore de selfies.', body: 'Les photos de la caméra avant sont repérées automatiquement à l’importation.' },
      portrait: { title: 'Pas encore de photos Portrait.', body: 'Les photos prises en mode Portrait apparaissent ici après l’importation.' },
      panoramas: { title: 'Pas encore de panoramas.', body: 'Les prises de vue panoramiques sont rassemblées ici automatiquement.' },
      time_lapse: { title: 'Pas encore de vidéos en accéléré.', body: 'Les captures en accéléré apparaissent ici quand vous les importez.' },
      slo_mo: { title: 'Pas encore de vidéos au ralenti.', body: 'Les captures à haute fréquence d’images apparaissent ici quand vous les importez.' },
      screenshots: { title: 'Pas encore de captures d’écran.', body: 'Les captures d’écran sont reconnues et rassemblées ici à l’importation.' },
      screen_recordings: { title: 'Pas encore d’enregistrements d’écran.', body: 'Les enregistrements d’écran apparaissent ici quand vous les importez.' }
    }
  },
  import: {
    splitButton: {
      import: 'Importer',
      importTitle: 'Importer des fichiers ({keys})',
      optionsAriaLabel: 'Options d’importation',
      importFiles: 'Importer des fichiers…',
      importFolder: 'Importer un dossier…'
    },
    picker: { filterName: 'Photos et vidéos' },
    dropZone: { dropToImport: 'Déposer pour importer' },
    dialog: {
      titleCancelling: 'Annulation…',
      titleScanning: 'Recherche des fichiers…',
      titleImporting: 'Importation…',
      titleFinished: 'Importation terminée',
      elapsedAriaLabel: 'Temps écoulé',
      progressAriaLabel: 'Progression de l’importation',
      scanningStatus: 'Parcours des dossiers…',
      statTotal: 'Total',
      statImported: 'Importés',
      statRestored: 'Restaurés',
      statSkipped: 'Ignorés',
      statOtherFiles: 'Autres fichiers',
      statFailed: 'Échecs',
      headingCancelled: 'Importation annulée',
      headingFailure: 'Importation terminée avec des erreurs',
      headingMixed: 'Importation terminée',
      listLabelImportedAndRestored: 'Importés et restaurés',
      listLabelRestored: 'Restaurés',
      listLabelImported: 'Importés',
      noFilesImported: 'Aucun fichier importé.',
      errorsHeading: 'Erreurs',
      copyErrorsAriaLabel: 'Copier les erreurs dans le presse-papiers',
      copy: 'Copier',
      copied: 'Copié',
      otherFilesHeading: 'Autres fichiers',
      cancel: 'Annuler',
      hide: 'Masquer',
      close: 'Fermer'
    },
    summary: {
      headingPhotosAndVideos:
        '{photos, plural, one {# photo importée} other {# photos importées}} et {videos, plural, one {# vidéo} other {# vidéos}}',
      headingPhotos: '{count, plural, one {# photo importée} other {# photos importées}}',
      headingVideos: '{count, plural, one {# vidéo importée} other {# vidéos importées}}',
      headingRestored: '{count, plural, one {# photo restaurée} other {# photos restaurées}}',
      headingNothingImported: 'Rien n’a été importé',
      subtextImported: '{count, number} importé(s)',
      subtextRestored: '{count, number} restauré(s)',
      subtextFailed: '{count, number} en échec',
      subtextSkipped: '{count, number} ignoré(s)',
      subtextAlreadyInLibrary: '{count, number} déjà dans votre photothèque',
      subtextOtherFiles: '{count, plural, one {# autre fichier} other {# autres fichiers}}',
      subtextNotImported: '{count, number} non importé(s)',
      subtextElapsed: 'Terminé en {elapsed}'
    },
    importedList: {
      ariaLabel: 'Fichiers importés',
      defaultEmptyLabel: 'En attente du premier fichier…',
      restoredBadge: 'Restauré',
      moreCount: '…et {count} de plus'
    },
    toast: { showDetails: 'Afficher les détails' }
  },
  menu: {
    open: 'Ouvrir',
    edit: 'Modifier',
    addToFavorites: 'Ajouter aux favoris',
    removeFromFavorites: 'Retirer des favoris',
    addToAlbum: 'Ajouter à l’album',
    noAlbums: 'Aucun album',
    revealInFinder: 'Afficher dans le Finder',
    revealInExplorer: 'Afficher dans l’Explorateur',
    revealInFileManager: 'Afficher dans le gestionnaire de fichiers',
    copyImage: 'Copier l’image',
    export: 'Exporter…',
    deletePhotos: '{count, plural, one {Supprimer la photo} other {Supprimer # photos}}',
    restorePhotos: '{count, plural, one {Restaurer la photo} other {Restaurer # photos}}',
    deletePhotosPermanently: '{count, plural, one {Supprimer la photo définitivement} other {Supprimer # photos définitivement}}'
  },
  toast: {
    couldNotReveal: 'Impossible d’afficher le fichier dans le Finder',
    couldNotRevealExplorer: 'Impossible d’afficher le fichier dans l’Explorateur',
    couldNotRevealFileManager: 'Impossible d’afficher le fichier dans votre gestionnaire de fichiers',
    restoredPhotos: '{count, plural, one {# photo restaurée} other {# photos restaurées}}'
  },
  activity: {
    title: {
      cancelling: 'Annulation…',
      import: { running: 'Importation des photos', done: 'Importation terminée', failed: 'Importation terminée avec des erreurs' },
      faceScan: { running: 'Analyse des visages', done: 'Analyse terminée', failed: 'Analyse arrêtée' },
      ocrScan: { running: 'Lecture du texte des photos', done: 'Index du texte terminé', failed: 'Indexation du texte arrêtée' },
      tagScan: { running: 'Étiquetage des scènes et objets', done: 'Étiquetage terminé', failed: 'Étiquetage arrêté' },
      faceCrops: { running: 'Affinage des aperçus de visages', done: 'Aperçus de visages prêts', failed: 'Aperçus de visages arrêtés' },
      modelDownload: { running: 'Téléchargement des modèles', done: 'Modèles installés', failed: 'Échec du téléchargement' },
      thumbnails: { running: 'Création des vignettes', done: 'Vignettes prêtes', failed: 'Vignettes terminées avec des erreurs' },
      sync: { running: 'Synchronisation de la photothèque', done: 'Photothèque à jour', failed: 'Synchronisation arrêtée' }
    },
    ring: { idle: 'Aucune activité en arrière-plan', done: 'Toutes les tâches sont terminées', label: 'Activité' },
    detail: { preparing: 'Préparation…', paused: 'En pause pendant la modification', waitingForShare: 'En attente du dossier partagé' },
    popover: { heading: 'Activité', nothingRunning: 'Rien en cours', cancelAll: 'Tout annuler', show: 'Afficher', cancelJob: 'Annuler {job}' }
  }
};

export default browseFr;
