// The browsing screens' sections of the English catalogue: sidebar and header, grid, timeline,
// the other library views and importing. The locale's main catalogue merges them in.

const mediaCount = '{count, plural, one {# item} other {# items}}';

const browseEn = {
  nav: {
    library: 'Library',
    favorites: 'Favorites',
    memories: 'Memories',
    recents: 'Recents',
    people: 'People',
    albums: 'Albums',
    map: 'Map',
    recentlyDeleted: 'Recently Deleted',
    search: 'Search',
    import: 'Import…',
    settings: 'Settings',
    openSettings: 'Open settings',
    settingsTooltip: 'Settings',
    sidebarAriaLabel: 'Library sections',
    mediaTypes: {
      label: 'Media Types',
      videos: 'Videos',
      selfies: 'Selfies',
      portrait: 'Portrait',
      panoramas: 'Panoramas',
      time_lapse: 'Time-lapse',
      slo_mo: 'Slo-mo',
      screenshots: 'Screenshots',
      screen_recordings: 'Screencasts'
    },
    reorder: {
      moved: '{label} moved to position {position} of {count}'
    }
  },
  chips: {
    browseModeAriaLabel: 'Browse mode',
    all: 'All',
    days: 'Days',
    months: 'Months',
    years: 'Years'
  },
  chrome: {
    expandSidebar: 'Expand sidebar',
    collapseSidebar: 'Collapse sidebar',
    expandSidebarTooltip: 'Expand sidebar ({keys})',
    collapseSidebarTooltip: 'Collapse sidebar ({keys})',
    mediaCount
  },
  timeline: {
    listAriaLabel: 'Photo timeline',
    showMonthsAriaLabel: 'Show the months of {period}',
    showDaysAriaLabel: 'Show the days of {period}',
    showInAllAriaLabel: 'Show {period} in All',
    openPhotoAriaLabel: 'Open a photo from {period}',
    openPeriodAriaLabel: 'Open all photos from {period}',
    moreCount: '+{count, number}',
    photoCount: '{count, plural, one {# photo} other {# photos}}',
    libraryBegins: 'Your library begins here.'
  },
  grid: {
    empty: {
      heading: 'No photos yet.',
      body: 'Drop a folder of photos onto this window, or import from the button below to add the first batch.'
    },
    loadingPhotos: 'Loading photos…',
    nothingToShow: 'Nothing to show.',
    photoGridAriaLabel: 'Photo grid, {count, plural, one {# photo} other {# photos}}',
    unknownDate: 'Unknown',
    dateScrubberAriaLabel: 'Date scrubber',
    tile: {
      photoAriaLabel: 'Photo',
      videoAriaLabel: 'Video',
      missingBadge: 'Missing',
      editedTitle: 'Edited'
    },
    selectionBar: {
      selectedCount: '{count, number} selected',
      clear: 'Clear',
      clearAriaLabel: 'Clear selection'
    }
  },
  recents: {
    eyebrow: 'Recents',
    subhead: 'Recently added — newest first.',
    today: 'Today',
    yesterday: 'Yesterday',
    gridAriaLabel: 'Recently added photos, {count, plural, one {# photo} other {# photos}}',
    emptyState: 'Nothing here yet. Photos you add appear here, newest first.'
  },
  recentlyDeleted: {
    eyebrow: 'Recently Deleted',
    subhead: 'Items are kept for 30 days, then permanently removed.',
    restore: 'Restore',
    deleteForever: 'Delete forever',
    selectHint: 'Select photos to restore or delete.',
    restoreFailed: 'Couldn’t restore — the item may have been permanently removed.',
    confirmTitle: 'Delete forever?',
    confirmDescription:
      '{count, plural, one {# photo will be permanently deleted from disk.} other {# photos will be permanently deleted from disk.}}',
    cancel: 'Cancel',
    confirmAction: 'Yes, delete forever',
    confirmDeleting: 'Deleting…',
    deletedFallback: 'Deleted',
    today: 'Today',
    daysAgo: '{days, plural, one {# day ago} other {# days ago}}',
    tileAriaLabel: 'Deleted photo',
    gridAriaLabel: 'Deleted photos, {count, plural, one {# photo} other {# photos}}',
    emptyTitle: 'No deleted items.',
    emptyBody: 'Photos you delete from your library appear here for 30 days.'
  },
  favorites: {
    countSubhead: mediaCount,
    emptyTitle: 'No favorites yet.',
    emptyBody: 'Click the heart on any photo to keep it here.'
  },
  memories: {
    eyebrow: 'On This Day',
    loadingStatus: 'Loading…',
    yearsAgo: '{years, plural, one {# year ago} other {# years ago}}',
    tilePhotoAriaLabel: 'Photo',
    emptyTitle: 'No memories today.',
    emptyBody: 'Photos taken on this day in past years will show up here.'
  },
  mediaTypes: {
    countSubhead: mediaCount,
    empty: {
      videos: { title: 'No videos yet.', body: 'Videos you import appear here. Drop files anywhere to add them.' },
      selfies: { title: 'No selfies yet.', body: 'Front-camera photos are spotted automatically when you import them.' },
      portrait: { title: 'No portrait photos yet.', body: 'Photos taken in Portrait mode appear here after import.' },
      panoramas: { title: 'No panoramas yet.', body: 'Wide panoramic shots are collected here automatically.' },
      time_lapse: { title: 'No time-lapse videos yet.', body: 'Time-lapse captures appear here when you import them.' },
      slo_mo: { title: 'No slo-mo videos yet.', body: 'High-frame-rate captures appear here when you import them.' },
      screenshots: { title: 'No screenshots yet.', body: 'Screenshots are recognized and collected here on import.' },
      screen_recordings: { title: 'No screen recordings yet.', body: 'Screen recordings appear here when you import them.' }
    }
  },
  import: {
    splitButton: {
      import: 'Import',
      importTitle: 'Import files ({keys})',
      optionsAriaLabel: 'Import options',
      importFiles: 'Import Files…',
      importFolder: 'Import Folder…'
    },
    picker: {
      filterName: 'Photos & Videos'
    },
    dropZone: {
      dropToImport: 'Drop to import'
    },
    dialog: {
      titleCancelling: 'Cancelling…',
      titleScanning: 'Scanning files…',
      titleImporting: 'Importing…',
      titleFinished: 'Import finished',
      elapsedAriaLabel: 'Elapsed time',
      progressAriaLabel: 'Import progress',
      scanningStatus: 'Looking through folders…',
      statTotal: 'Total',
      statImported: 'Imported',
      statRestored: 'Restored',
      statSkipped: 'Skipped',
      statOtherFiles: 'Other files',
      statFailed: 'Failed',
      headingCancelled: 'Import cancelled',
      headingFailure: 'Import finished with errors',
      headingMixed: 'Import complete',
      listLabelImportedAndRestored: 'Imported & restored',
      listLabelRestored: 'Restored',
      listLabelImported: 'Imported',
      noFilesImported: 'No files imported.',
      errorsHeading: 'Errors',
      copyErrorsAriaLabel: 'Copy errors to clipboard',
      copy: 'Copy',
      copied: 'Copied',
      otherFilesHeading: 'Other files',
      cancel: 'Cancel',
      hide: 'Hide',
      close: 'Close'
    },
    summary: {
      headingPhotosAndVideos:
        'Imported {photos, plural, one {# photo} other {# photos}} and {videos, plural, one {# video} other {# videos}}',
      headingPhotos: 'Imported {count, plural, one {# photo} other {# photos}}',
      headingVideos: 'Imported {count, plural, one {# video} other {# videos}}',
      headingRestored: 'Restored {count, plural, one {# photo} other {# photos}}',
      headingNothingImported: 'Nothing imported',
      subtextImported: '{count, number} imported',
      subtextRestored: '{count, number} restored',
      subtextFailed: '{count, number} failed',
      subtextSkipped: '{count, number} skipped',
      subtextAlreadyInLibrary: '{count, number} already in your library',
      subtextOtherFiles: '{count, plural, one {# other file} other {# other files}}',
      subtextNotImported: '{count, number} not imported',
      subtextElapsed: 'Done in {elapsed}'
    },
    importedList: {
      ariaLabel: 'Imported files',
      defaultEmptyLabel: 'Waiting for first file…',
      restoredBadge: 'Restored',
      moreCount: '…and {count} more'
    },
    toast: {
      showDetails: 'Show details'
    }
  },
  menu: {
    open: 'Open',
    edit: 'Edit',
    addToFavorites: 'Add to Favorites',
    removeFromFavorites: 'Remove from Favorites',
    addToAlbum: 'Add to Album',
    noAlbums: 'No Albums',
    revealInFinder: 'Reveal in Finder',
    revealInExplorer: 'Show in Explorer',
    revealInFileManager: 'Show in file manager',
    copyImage: 'Copy Image',
    export: 'Export…',
    deletePhotos: '{count, plural, one {Delete Photo} other {Delete # Photos}}',
    restorePhotos: '{count, plural, one {Restore Photo} other {Restore # Photos}}',
    deletePhotosPermanently: '{count, plural, one {Delete Photo Permanently} other {Delete # Photos Permanently}}'
  },
  toast: {
    couldNotReveal: 'Could not reveal the file in Finder',
    couldNotRevealExplorer: 'Could not show the file in Explorer',
    couldNotRevealFileManager: 'Could not show the file in your file manager',
    restoredPhotos: '{count, plural, one {Restored # photo} other {Restored # photos}}'
  },
  activity: {
    title: {
      cancelling: 'Cancelling…',
      import: { running: 'Importing photos', done: 'Import finished', failed: 'Import finished with errors' },
      faceScan: { running: 'Scanning faces', done: 'Scan finished', failed: 'Scan stopped' },
      ocrScan: { running: 'Reading text in photos', done: 'Text index finished', failed: 'Text indexing stopped' },
      tagScan: { running: 'Tagging scenes and objects', done: 'Tagging finished', failed: 'Tagging stopped' },
      faceCrops: { running: 'Sharpening face previews', done: 'Face previews ready', failed: 'Face previews stopped' },
      modelDownload: { running: 'Downloading models', done: 'Models installed', failed: 'Download failed' },
      thumbnails: { running: 'Generating thumbnails', done: 'Thumbnails ready', failed: 'Thumbnails finished with errors' },
      sync: { running: 'Syncing library', done: 'Library up to date', failed: 'Sync stopped' }
    },
    ring: { idle: 'No background activity', done: 'All jobs finished', label: 'Activity' },
    detail: { preparing: 'Preparing…', paused: 'Paused while you edit', waitingForShare: 'Waiting for the shared folder' },
    popover: { heading: 'Activity', nothingRunning: 'Nothing running', cancelAll: 'Cancel all', show: 'Show', cancelJob: 'Cancel {job}' }
  }
};

export default browseEn;
