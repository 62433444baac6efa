import type { Catalogue } from '../types';

import type viewingEn from './en';

// The English half's keys only: the sections it shares with the browsing half hold more.
type Viewing = { [K in keyof typeof viewingEn]: Pick<Catalogue[K], keyof (typeof viewingEn)[K]> };

const fr: Viewing = {
  viewer: {
    dialogAriaLabel: 'Visionneuse de photos',
    closeAriaLabel: 'Fermer la visionneuse',
    photoAlt: 'Photo',
    loadingPhoto: 'Chargement de la photo…',
    fileMissing: 'Le fichier original est absent du dossier de la photothèque.',
    liveText: {
      overlayAriaLabel: 'Texte reconnu',
      looking: 'Recherche de texte…',
      none: 'Aucun texte trouvé',
      failed: 'Impossible de lire le texte. Réessayez.',
      runningElsewhere: 'Live Text s’exécute sur « {device} ». Réessayez lorsqu’il aura terminé.'
    },
    toolbar: {
      liveTextAriaLabel: 'Activer ou désactiver Live Text',
      liveTextPhotosOnly: 'Live Text fonctionne sur les photos',
      liveText: 'Live Text',
      liveTextUnavailable: 'Configurez Live Text dans les Réglages',
      editPhoto: 'Modifier la photo',
      editVideoTooltip: 'La retouche vidéo n’est pas dans la 1.0',
      addToFavorites: 'Ajouter aux favoris',
      removeFromFavorites: 'Retirer des favoris',
      toggleInfo: 'Afficher ou masquer le panneau d’informations',
      toggleInfoTooltip: 'Informations',
      deletePhoto: 'Supprimer la photo',
      deleteTooltip: 'Supprimer',
      close: 'Fermer la visionneuse',
      closeTooltip: 'Fermer (Échap)'
    },
    edgeNav: {
      previous: 'Photo précédente',
      previousTooltip: 'Précédente',
      next: 'Photo suivante',
      nextTooltip: 'Suivante'
    },
    info: {
      heading: 'Informations',
      ariaLabel: 'Informations sur la photo',
      filename: 'Nom du fichier',
      captured: 'Prise le',
      dimensions: 'Dimensions',
      size: 'Taille',
      tags: 'Étiquettes',
      tagsUnavailable: 'Non disponible dans cette version',
      searchTag: 'Rechercher {name}',
      location: 'Lieu',
      place: 'Localité',
      rawDataDamaged: 'Les données d’image RAW sont endommagées ; voici l’aperçu de l’appareil photo.'
    },
    exif: {
      make: 'Marque de l’appareil',
      model: 'Modèle de l’appareil',
      lens: 'Objectif',
      exposure: 'Exposition',
      aperture: 'Ouverture',
      iso: 'ISO',
      focalLength: 'Focale'
    },
    menu: {
      copyText: 'Copier le texte',
      showLiveText: 'Afficher Live Text',
      hideLiveText: 'Masquer Live Text',
      recognizeTextAgain: 'Reconnaître le texte à nouveau',
      copySubject: 'Copier le sujet',
      exportSubject: 'Exporter le sujet…',
      addToFavorites: 'Ajouter aux favoris',
      removeFromFavorites: 'Retirer des favoris',
      addToAlbum: 'Ajouter à l’album',
      noAlbums: 'Aucun album',
      revealWindows: 'Afficher dans l’Explorateur',
      revealMac: 'Afficher dans le Finder',
      revealOther: 'Afficher dans le gestionnaire de fichiers',
      copyImage: 'Copier l’image',
      export: 'Exporter…',
      deletePhoto: 'Supprimer la photo'
    },
    video: {
      play: 'Lire',
      pause: 'Pause',
      playTooltip: 'Lire (Espace)',
      pauseTooltip: 'Pause (Espace)',
      mute: 'Couper le son',
      unmute: 'Rétablir le son',
      muteTooltip: 'Couper le son (M)',
      unmuteTooltip: 'Rétablir le son (M)',
      enterPip: 'Passer en incrustation',
      exitPip: 'Quitter l’incrustation',
      pipTooltip: 'Image dans l’image',
      enterFullscreen: 'Plein écran',
      exitFullscreen: 'Quitter le plein écran',
      fullscreenTooltip: 'Plein écran (F)',
      seek: 'Position',
      preparing: 'Préparation de la lecture…',
      buffering: 'Mise en mémoire tampon…',
      loading: 'Chargement de la vidéo…',
      playbackFailed: 'La vidéo n’a pas pu être lue.',
      formatUnsupported: 'Ce format vidéo n’est pas pris en charge sur ce système.'
    }
  },
  toast: {
    copiedText: 'Texte copié',
    couldNotCopyText: 'Impossible de copier le texte. Réessayez.',
    selectingSubject: 'Sélection du sujet…',
    subjectCopied: 'Sujet copié',
    subjectExported: 'Sujet exporté',
    couldNotCopySubject: 'Impossible de copier le sujet. Réessayez.',
    couldNotExportSubject: 'Impossible d’exporter le sujet. Réessayez.',
    addedToAlbum:
      '{count, plural, one {# photo ajoutée à {albumName}} other {# photos ajoutées à {albumName}}}',
    unknownAlbumName: 'l’album',
    couldNotAddToAlbum: 'Impossible d’ajouter à l’album',
    copiedImage: 'Image copiée',
    couldNotCopyImage: 'Impossible de copier l’image',
    exportedPhotos: '{count, plural, one {# photo exportée} other {# photos exportées}}',
    exportedPhotosPartial:
      '{exported} sur {total, plural, one {# photo} other {# photos}} exportées — {failed} en échec',
    exportFailed: 'Échec de l’exportation',
    couldNotUpdateFavorites: 'Impossible de modifier les favoris',
    setAsKeyPhoto: 'Photo principale définie',
    couldNotSetKeyPhoto: 'Impossible de définir la photo principale',
    removedFromAlbum:
      '{count, plural, one {# photo retirée de {albumName}} other {# photos retirées de {albumName}}}',
    couldNotRemoveFromAlbum: 'Impossible de retirer de l’album',
    deletedPhotos: '{count, plural, one {# photo supprimée} other {# photos supprimées}}',
    couldNotDelete: 'Impossible de supprimer'
  },
  albums: {
    eyebrow: 'Albums',
    countSubhead: '{count, plural, one {# album} other {# albums}}',
    newAlbum: 'Nouvel album',
    emptyTitle: 'Aucun album pour l’instant.',
    emptyBody: 'Créez un album pour organiser vos photos.',
    sort: {
      custom: 'Ordre personnalisé',
      nameAsc: 'Nom A–Z',
      nameDesc: 'Nom Z–A',
      newest: 'Plus récents d’abord'
    },
    smartAlbumCaption: 'Album intelligent',
    assetCount: '{count, plural, one {# photo} other {# photos}}',
    renameAlbumAriaLabel: 'Nom de l’album',
    loadingStatus: 'Chargement…',
    backAriaLabel: 'Retour aux albums',
    fallbackName: 'Album',
    renameAlbum: 'Renommer l’album',
    deleteAlbum: 'Supprimer l’album',
    emptyState: 'Aucune photo pour l’instant. Faites glisser des photos depuis la photothèque pour les ajouter.',
    photoAriaLabel: 'Photo',
    videoAriaLabel: 'Vidéo',
    deleteConfirmTitle: 'Supprimer l’album « {name} » ?',
    deleteConfirmDescription: 'Les photos restent dans la photothèque — seul l’album est supprimé.',
    cancel: 'Annuler',
    deleting: 'Suppression…',
    rename: 'Renommer',
    delete: 'Supprimer',
    setCover: 'Définir comme photo principale',
    removeFromAlbum: 'Retirer de l’album',
    open: 'Ouvrir'
  },
  search: {
    title: 'Rechercher dans la photothèque',
    description: 'Recherchez parmi les personnes, les lieux, les albums et les photos.',
    addTagPlaceholder: 'Ajoutez une étiquette ou cherchez…',
    inputPlaceholder: 'Rechercher des photos, personnes, lieux, albums…',
    dismissErrorAriaLabel: 'Fermer',
    noMatches: 'Aucun résultat.',
    groupPeople: 'Personnes',
    groupPlaces: 'Lieux',
    groupAlbums: 'Albums',
    groupTags: 'Étiquettes',
    groupPhotos: 'Photos',
    nothingLeft: 'Aucune autre étiquette ne restreint davantage ces photos.',
    kindVideo: 'vidéo',
    kindLive: 'live',
    hintAddTag: 'ajouter l’étiquette',
    hintRemoveTag: 'retirer la dernière',
    hintTheme: 'thème',
    searching: 'Recherche…',
    themesLabel: 'Thèmes',
    removeTag: 'Retirer {name}',
    photosWithTags: '{count, plural, one {# photo a} other {# photos ont}} {tags}'
  }
};

export default fr;
