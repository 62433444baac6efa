// The photo editor's messages, merged into the fr catalogue.

const editing = {
  editor: {
    dialogAriaLabel: 'Éditeur de photo',
    canvasAriaLabel: 'Aperçu de la retouche en direct',
    loadingPhoto: 'Chargement de la photo…',
    adjust: {
      heading: 'Réglages',
      snapToScale: 'Aligner sur la graduation',
      copyAdjustments: 'Copier les réglages',
      exposure: 'Exposition',
      highlights: 'Hautes lumières',
      shadows: 'Ombres',
      contrast: 'Contraste',
      brightness: 'Luminosité',
      saturation: 'Saturation',
      vibrance: 'Vibrance',
      warmth: 'Chaleur',
      tint: 'Teinte',
      sharpness: 'Netteté'
    },
    slider: {
      reset: 'Réinitialiser {label}',
      resetTooltip: 'Cliquer pour réinitialiser',
      ariaLabel: 'Réglage {label}'
    },
    histogram: {
      reading: 'Lecture de la photo…',
      noData: 'Aucune donnée'
    },
    mode: {
      ariaLabel: 'Mode de l’éditeur',
      adjust: 'Régler',
      adjustTooltip: 'Réglages',
      subject: 'Sujet',
      crop: 'Recadrer'
    },
    topbar: {
      saving: 'Enregistrement…',
      saved: 'Enregistré',
      showOriginalAriaLabel: 'Afficher l’original',
      showOriginalTitle: 'Afficher l’original (\\)',
      pasteAdjustments: 'Coller les réglages',
      revert: 'Rétablir',
      revertTooltip: 'Revenir à l’original',
      saveCopy: 'Enregistrer une copie',
      close: 'Fermer l’éditeur',
      closeTooltip: 'Fermer (Échap)'
    },
    crop: {
      free: 'Libre',
      original: 'Original',
      reset: 'Réinitialiser',
      resizeHandleAriaLabel: 'Redimensionner le recadrage {handle}'
    },
    saveCopy: {
      progressAriaLabel: 'Enregistrement d’une copie',
      cancel: 'Annuler',
      cancelling: 'Annulation…',
      addingToLibrary: 'Ajout à la photothèque…',
      rendering: 'Calcul de la copie…',
      saving: 'Enregistrement d’une copie…'
    },
    toast: {
      savedCopy: 'Enregistrée comme copie — original inchangé'
    },
    error: {
      webglUnavailable: 'Cet appareil ne peut pas afficher l’éditeur (WebGL indisponible).'
    },
    subject: {
      heading: 'Sujet',
      reselect: 'Resélectionner le sujet',
      finding: 'Recherche du sujet…',
      cancel: 'Annuler',
      cancelled: 'Sélection annulée.',
      select: 'Sélectionner le sujet',
      failed: 'Aucun sujet trouvé dans cette photo.',
      tryAgain: 'Réessayer',
      target: 'Appliquer les réglages à',
      targetSubject: 'Sujet',
      targetBackground: 'Arrière-plan',
      removeBackground: 'Supprimer l’arrière-plan',
      reset: 'Réinitialiser les retouches du sujet'
    }
  },
  subject: {
    setup: {
      title: 'Sélectionner le sujet',
      body: 'Trouve le sujet d’une photo pour le régler à part ou le détacher de l’arrière-plan. Fonctionne entièrement sur cet ordinateur après un téléchargement unique de {size}.',
      running: 'Téléchargement…',
      cancelling: 'Annulation…',
      cancel: 'Annuler',
      download: 'Télécharger le modèle'
    }
  }
};

export default editing;
