// The viewer's, the albums' and the search overlay's messages, spread into the English catalogue.

const en = {
  viewer: {
    dialogAriaLabel: 'Photo viewer',
    closeAriaLabel: 'Close viewer',
    photoAlt: 'Photo',
    loadingPhoto: 'Loading photo…',
    fileMissing: 'The original file is missing from the library folder.',
    liveText: {
      failed: 'Couldn’t read the text. Try again.',
      runningElsewhere: 'Live Text is running on “{device}”. Try again when it has finished.'
    },
    toolbar: {
      editPhoto: 'Edit photo',
      editVideoTooltip: 'Editing video is not in 1.0',
      addToFavorites: 'Add to favorites',
      removeFromFavorites: 'Remove from favorites',
      toggleInfo: 'Toggle info panel',
      toggleInfoTooltip: 'Toggle info',
      deletePhoto: 'Delete photo',
      deleteTooltip: 'Delete',
      close: 'Close viewer',
      closeTooltip: 'Close (Esc)'
    },
    edgeNav: {
      previous: 'Previous photo',
      previousTooltip: 'Previous',
      next: 'Next photo',
      nextTooltip: 'Next'
    },
    info: {
      heading: 'Information',
      ariaLabel: 'Photo information',
      filename: 'Filename',
      captured: 'Captured',
      dimensions: 'Dimensions',
      size: 'Size',
      tags: 'Tags',
      searchTag: 'Search for {name}',
      location: 'Location'
    },
    exif: {
      make: 'Camera make',
      model: 'Camera model',
      lens: 'Lens',
      exposure: 'Exposure',
      aperture: 'Aperture',
      iso: 'ISO',
      focalLength: 'Focal length'
    },
    menu: {
      addToFavorites: 'Add to Favorites',
      removeFromFavorites: 'Remove from Favorites',
      addToAlbum: 'Add to Album',
      noAlbums: 'No Albums',
      revealWindows: 'Show in Explorer',
      revealMac: 'Reveal in Finder',
      revealOther: 'Show in file manager',
      copyImage: 'Copy Image',
      export: 'Export…',
      deletePhoto: 'Delete Photo'
    },
    video: {
      play: 'Play',
      pause: 'Pause',
      playTooltip: 'Play (Space)',
      pauseTooltip: 'Pause (Space)',
      mute: 'Mute',
      unmute: 'Unmute',
      muteTooltip: 'Mute (M)',
      unmuteTooltip: 'Unmute (M)',
      enterPip: 'Enter picture-in-picture',
      exitPip: 'Exit picture-in-picture',
      pipTooltip: 'Picture in picture',
      enterFullscreen: 'Enter fullscreen',
      exitFullscreen: 'Exit fullscreen',
      fullscreenTooltip: 'Fullscreen (F)',
      seek: 'Seek',
      preparing: 'Preparing playback…',
      buffering: 'Buffering…',
      loading: 'Loading video…',
      playbackFailed: 'The video could not be played.',
      formatUnsupported: 'This video format is not supported on this platform.'
    }
  },
  toast: {
    addedToAlbum: '{count, plural, one {Added # photo to {albumName}} other {Added # photos to {albumName}}}',
    unknownAlbumName: 'album',
    couldNotAddToAlbum: 'Could not add to album',
    copiedImage: 'Copied image',
    couldNotCopyImage: 'Could not copy the image',
    exportedPhotos: '{count, plural, one {Exported # photo} other {Exported # photos}}',
    exportedPhotosPartial:
      'Exported {exported} of {total, plural, one {# photo} other {# photos}} — {failed} failed',
    exportFailed: 'Export failed',
    couldNotUpdateFavorites: 'Could not update favorites',
    setAsKeyPhoto: 'Set as key photo',
    couldNotSetKeyPhoto: 'Could not set key photo',
    removedFromAlbum:
      '{count, plural, one {Removed # photo from {albumName}} other {Removed # photos from {albumName}}}',
    couldNotRemoveFromAlbum: 'Could not remove from album',
    deletedPhotos: '{count, plural, one {Deleted # photo} other {Deleted # photos}}',
    couldNotDelete: 'Could not delete'
  },
  albums: {
    eyebrow: 'Albums',
    countSubhead: '{count, plural, one {# album} other {# albums}}',
    newAlbum: 'New album',
    emptyTitle: 'No albums yet.',
    emptyBody: 'Create an album to organize your photos.',
    sort: {
      custom: 'Custom order',
      nameAsc: 'Name A–Z',
      nameDesc: 'Name Z–A',
      newest: 'Newest first'
    },
    smartAlbumCaption: 'Smart album',
    assetCount: '{count, plural, one {# photo} other {# photos}}',
    renameAlbumAriaLabel: 'Album name',
    loadingStatus: 'Loading…',
    backAriaLabel: 'Back to albums',
    fallbackName: 'Album',
    renameAlbum: 'Rename album',
    deleteAlbum: 'Delete album',
    emptyState: 'No photos yet. Drag photos here from the library to add them.',
    photoAriaLabel: 'Photo',
    videoAriaLabel: 'Video',
    deleteConfirmTitle: 'Delete album “{name}”?',
    deleteConfirmDescription: 'Photos stay in the library — only the album is removed.',
    cancel: 'Cancel',
    deleting: 'Deleting…',
    rename: 'Rename',
    delete: 'Delete',
    setCover: 'Set as Key Photo',
    removeFromAlbum: 'Remove from Album',
    open: 'Open'
  },
  search: {
    title: 'Search the library',
    description: 'Search across People, Places, Albums, and Photos.',
    addTagPlaceholder: 'Add a tag or search…',
    inputPlaceholder: 'Search photos, people, places, albums…',
    dismissErrorAriaLabel: 'Dismiss',
    noMatches: 'No matches.',
    groupPeople: 'People',
    groupPlaces: 'Places',
    groupAlbums: 'Albums',
    groupTags: 'Tags',
    groupPhotos: 'Photos',
    nothingLeft: 'No other tag narrows these photos further.',
    kindVideo: 'video',
    kindLive: 'live',
    hintAddTag: 'add tag',
    hintRemoveTag: 'remove last',
    hintTheme: 'theme',
    searching: 'Searching…',
    themesLabel: 'Themes',
    removeTag: 'Remove {name}',
    photosWithTags: '{count, plural, one {# photo has} other {# photos have}} {tags}'
  }
};

export default en;
