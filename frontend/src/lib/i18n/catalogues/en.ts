// The English catalogue: the fallback of every other locale, so it ships in the main module.
// Every other catalogue has exactly these keys. Before "MB", "GB", "min" and "s" stand no-break
// spaces.

import { mergeCatalogueParts } from '../merge-catalogues';
import browseEn from './browse/en';
import viewing from './viewing/en';
import editing from './editing/en';
import places from './places/en';
import people from './people/en';
import settingsPart from './settings/en';

const moveLeft = 'Move selection left';
const moveRight = 'Move selection right';
const moveUp = 'Move selection up';
const moveDown = 'Move selection down';
const moveToTrash = 'Delete selection (moves to Recently Deleted)';
const selectAll = 'Select all photos';
const clearSelection = 'Clear selection';
const zoomIn = 'Zoom in';
const zoomOut = 'Zoom out';
const zoomReset = 'Reset zoom';

// This file's own sections; the areas' parts are merged with them below.
const own = {
  app: {
    name: 'Quillory'
  },
  boot: {
    openingLibrary: 'Opening library…'
  },
  splash: {
    steps: {
      starting: 'Starting Quillory',
      openLibrary: 'Opening your library',
      migrateDatabase: 'Updating the library database',
      repairDetails: 'Repairing photo details',
      loadLibraryData: 'Loading albums and settings'
    },
    failures: {
      mainWindowUnresponsive: 'Quillory’s window didn’t open. Try again, or quit and reopen Quillory.',
      libraryInUse:
        'This library is already open in another Quillory window. Switch to that window, or quit it and try again.',
      libraryOpenFailed: 'Couldn’t open your library. Make sure its folder is available, then try again.',
      migrationFailed:
        'Couldn’t update the library database. Make sure its folder isn’t read-only, then try again.',
      loadFailed: 'Couldn’t load your albums and settings. Try again.'
    },
    versionLabel: 'Version {version}',
    running: '{step}…',
    notNeeded: 'Not needed',
    tryAgain: 'Try again',
    quit: 'Quit Quillory',
    ended: 'Quillory has quit. You can close this page.'
  },
  welcome: {
    heading: 'Welcome.',
    body: 'Your photos live in one plain folder you can browse, back up, or move anytime.',
    startFresh: 'Start fresh',
    changeLocation: 'Change location…',
    createLibrary: 'Create library',
    creatingLibrary: 'Creating library…',
    or: 'or',
    adoptFolder: 'Use a folder with photos…',
    adoptFolderHint: 'Files can stay where they are.',
    openExistingLibrary: 'Open existing library…',
    openExistingHint: 'Point at a Quillory library you created before.',
    notALibrary: 'This folder is not a Quillory library.'
  },
  locate: {
    heading: 'Library not found',
    bodyBefore: 'Quillory last opened your library at',
    bodyAfter: '. The folder may have been moved, renamed, or be on a disconnected disk.',
    locateLibrary: 'Locate library…',
    locating: 'Locating…'
  },
  pathDialog: {
    fileTitle: 'Open a file',
    filesTitle: 'Open files',
    folderTitle: 'Choose a folder',
    saveTitle: 'Save as',
    hint: 'Type the full path on the computer where Quillory runs, starting with /.',
    hintSeveral: 'Type the full paths on the computer where Quillory runs, one per line, each starting with /.',
    pathLabel: 'Path',
    pathsLabel: 'Paths, one per line',
    open: 'Open',
    choose: 'Choose',
    save: 'Save',
    cancel: 'Cancel'
  },
  adopt: {
    title: 'Add your existing photos',
    description: 'This folder becomes your library. Choose what happens to the files in it.',
    keepInPlace: 'Keep files where they are',
    keepInPlaceHint: 'Your folder layout stays untouched. Photos are indexed, never moved.',
    reorganize: 'Reorganize into date folders',
    reorganizeHint: 'Files move into Year/Event folders. Duplicates stay where they are and are skipped.',
    cancel: 'Cancel'
  },
  incompatible: {
    heading: 'This library isn’t compatible',
    bodyBefore: 'This library declares schema version',
    bodyAfter:
      ', which this build of Quillory doesn’t support. If the library is newer, update Quillory to the latest version. If it’s older, including a legacy v1 library, this version starts fresh libraries — older libraries can’t be opened.',
    openDifferentLibrary: 'Open a different library…',
    opening: 'Opening…',
    getLatestVersion: 'Get the latest version'
  },
  updates: {
    banner: {
      message: 'Quillory {version} is ready to download.',
      download: 'Download',
      notNow: 'Not now'
    }
  },
  crashReports: {
    banner: {
      message: 'Help fix crashes? Reports name the error, never your photos.',
      enable: 'Send crash reports',
      notNow: 'Not now'
    }
  },
  shortcuts: {
    dialogTitle: 'Keyboard shortcuts',
    dialogDescription: 'Every shortcut in Quillory, grouped by where it works.',
    close: 'Close',
    surface: {
      global: 'Global',
      library: 'Library',
      recents: 'Recents',
      recentlyDeleted: 'Recently Deleted',
      viewer: 'Viewer',
      editor: 'Editor',
      search: 'Search'
    },
    key: {
      mod: 'Ctrl',
      shift: 'Shift',
      delete: 'Delete',
      enter: 'Enter',
      escape: 'Esc',
      space: 'Space',
      home: 'Home',
      end: 'End',
      pageUp: 'Page Up',
      pageDown: 'Page Down',
      arrowLeft: 'Left',
      arrowRight: 'Right',
      arrowUp: 'Up',
      arrowDown: 'Down'
    },
    global: {
      search: 'Search the library',
      'toggle-sidebar': 'Show or hide the sidebar',
      import: 'Import photos and videos',
      'keyboard-map': 'Show keyboard shortcuts'
    },
    library: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      'jump-first': 'Jump to the first photo',
      'jump-last': 'Jump to the last photo',
      'page-up': 'Scroll up one page',
      'page-down': 'Scroll down one page',
      'open-viewer-enter': 'Open the viewer',
      'open-viewer-space': 'Open the viewer',
      delete: moveToTrash,
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    recents: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      delete: moveToTrash,
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    'recently-deleted': {
      delete: 'Delete selection (asks first)',
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    viewer: {
      close: 'Close the viewer',
      previous: 'Show the previous photo',
      next: 'Show the next photo',
      first: 'Show the first photo',
      last: 'Show the last photo',
      'toggle-info': 'Show or hide photo info',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset,
      'select-all-text': 'Select all the text in the photo (Live Text)'
    },
    editor: {
      close: 'Close the editor',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset
    },
    search: {
      'move-up': moveUp,
      'move-down': moveDown,
      activate: 'Open the selected result',
      close: 'Close search'
    }
  },
  progress: {
    counts: '{done, number} of {total, number}',
    percent: '{value, number, percent}',
    megabytes: '{value, number} MB',
    gigabytes: '{value, number} GB',
    bytesOf: '{done} of {total}',
    durationMinutes: '{minutes, number} min {seconds, number} s',
    durationSeconds: '{seconds, number} s'
  },
  library: {
    header: {
      libraryAt: 'Library at {root}',
      assetCount: '{count, plural, one {# item} other {# items}}'
    },
    offlineBanner: 'Library folder unreachable. Changes stay on this computer.'
  }
};

const en = mergeCatalogueParts(browseEn, own, settingsPart, places, viewing, editing, people);

export default en;
