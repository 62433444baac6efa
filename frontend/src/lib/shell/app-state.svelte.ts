import { ActivityMonitor } from '$lib/activity/activity-monitor.svelte';
import { rowTitle } from '$lib/activity/activity-logic';
import {
  faceCropsSource,
  faceScanSource,
  importSource,
  libraryScanSource,
  modelDownloadSource,
  reconcileSource,
  videoThumbSource
} from '$lib/activity/sources';
import { FaceScanStore } from '$lib/faces/face-scan-store.svelte';
import { assetChanges, browseMode, importStore, openers, revealRequests as gridReveals, selection } from '$lib/browse/state';
import { t } from '$lib/i18n/index.svelte';
import { AlbumsStore } from '$lib/albums/albums-store.svelte';
import { AlbumCoverCache } from '$lib/albums/cover-cache.svelte';
import { peopleModelsDownload } from '$lib/commands/people';
import { ModelDownload } from '$lib/downloads/model-download.svelte';
import { MlLeaseStore } from '$lib/ml/ml-lease-store.svelte';
import { scanAfterReconcile } from '$lib/ml/new-imports';
import { ScenesStore } from '$lib/ml/scenes-store.svelte';
import { PeopleStore, programCommands as peopleCommands } from '$lib/people/people-store.svelte';
import { throughFaceScan } from '$lib/people/scan-wiring';
import { PeopleSetupPreference } from '$lib/people/setup-preference.svelte';
import { SearchStore } from '$lib/search/search-store.svelte';
import { VideoThumbStore } from '$lib/video/video-thumb-store.svelte';
import { BackgroundYieldStore } from '$lib/maintenance/background-yield.svelte';
import { PageVisibility } from '$lib/sync/page-visibility';
import { ReconcileTracker } from '$lib/sync/reconcile-tracker.svelte';
import { SyncStatusStore } from '$lib/sync/sync-status-store.svelte';
import { CrashReportingStore } from '$lib/stores/crash-reporting.svelte';
import { LibraryStatusStore } from '$lib/stores/library-status.svelte';
import { NavigationStore } from '$lib/stores/navigation.svelte';
import { PerformanceStore } from '$lib/stores/performance.svelte';
import { ThemeStore } from '$lib/stores/theme.svelte';
import { ThumbStorageStore } from '$lib/settings/thumb-storage.svelte';
import { UpdateStore } from '$lib/stores/update.svelte';
import { ViewerStore } from '$lib/viewer/viewer-store.svelte';
import { LiveTextStore } from '$lib/viewer/live-text/live-text-store.svelte';
import { CropAspectStore } from '$lib/editor/crop-aspect.svelte';
import { EditorStore } from '$lib/editor/editor-store.svelte';
import { SubjectStore } from '$lib/editor/subject-store.svelte';

// One of each for the main window's page; a reload (boot retry) starts them again.
export const libraryStatus = new LibraryStatusStore();
export const theme = new ThemeStore();
// A change of view clears the selection of the library views.
export const navigation = new NavigationStore(() => selection.clear());
export const crashReporting = new CrashReportingStore();
export const updates = new UpdateStore();
export const viewer = new ViewerStore();
/** Recognised text for the viewer, and the recognition status and scan for the settings. */
export const liveText = new LiveTextStore();
/** Scene tags for the viewer, and the tagging status and scan for the settings. */
export const scenes = new ScenesStore();
export const editor = new EditorStore();
export const cropAspect = new CropAspectStore();
export const subjectModels = new SubjectStore();
export const albums = new AlbumsStore();
export const albumCovers = new AlbumCoverCache();

export const pageVisibility = new PageVisibility();
export const syncStatus = new SyncStatusStore(undefined, pageVisibility);
export const reconcileTracker = new ReconcileTracker();
export const backgroundYield = new BackgroundYieldStore();
export const performanceSettings = new PerformanceStore();
export const thumbStorage = new ThumbStorageStore();
export const search = new SearchStore();
export const videoThumbs = new VideoThumbStore();
/** The face pass, started from the people screens. */
export const faceScan = new FaceScanStore();
export const people = new PeopleStore(throughFaceScan(peopleCommands, faceScan), () => pageVisibility.whenShown());
/** Which other computer holds the library's machine-learning lease, polled while a screen watches. */
export const mlLease = new MlLeaseStore(undefined, pageVisibility);
/** The face models' download from the people screen's setup panel. */
export const faceModels = new ModelDownload(peopleModelsDownload);
export const peopleSetup = new PeopleSetupPreference();

/** The header's ring over the jobs that run in the background. */
export const activity = new ActivityMonitor(
  {
    import: importSource(importStore),
    thumbnails: videoThumbSource(videoThumbs),
    sync: reconcileSource(reconcileTracker, syncStatus),
    faceScan: faceScanSource(faceScan),
    ocrScan: libraryScanSource(liveText.scan),
    tagScan: libraryScanSource(scenes.scan),
    faceCrops: faceCropsSource(people),
    modelDownload: modelDownloadSource([faceModels, subjectModels.download, liveText.download, scenes.download])
  },
  {
    paused: () => backgroundYield.paused,
    importDialogVisible: () => importStore.isDialogVisible,
    title: (row) => rowTitle(row, t)
  }
);

/** A photo chosen in search is shown in the All grid, which scrolls to it, selects and pulses it. */
export const revealRequests: { reveal: (assetId: string) => void } = {
  reveal: (assetId) => {
    browseMode.setMode('all');
    gridReveals.request(assetId);
  }
};

// The browsing views open the viewer on their assets in their order, and hear what it changed.
openers.viewer = (id, ordered) => viewer.open(id, ordered);
// The editor opens on a photo from the viewer or a grid's menu; every photo starts with a free crop.
openers.editor = (id) => {
  cropAspect.resetState();
  void editor.open(id);
};
editor.onEditsChanged = (id, hasEdits) => assetChanges.markEditsChanged(id, hasEdits);
viewer.changes = {
  favoriteChanged: (id, favorite) => assetChanges.markFavoriteChanged(id, favorite),
  softDeleted: (ids) => assetChanges.markSoftDeleted(ids)
};

// Other computers' changes and reconciles that changed the catalogue reload what shows them.
syncStatus.hooks.reloads.push(
  () => assetChanges.notifyImportFinished(),
  () => libraryStatus.refreshStats(),
  () => albums.reload(),
  () => people.refreshAfterRemoteChange()
);
syncStatus.hooks.notifyRemoteChange = () => assetChanges.notifyRemoteChange();
reconcileTracker.hooks.catalogueChanged = () => void libraryStatus.refreshStats();
reconcileTracker.hooks.newImports = (sinceMs) => scanAfterReconcile(sinceMs, liveText, scenes);

albums.onDeleted = (id) => {
  if (navigation.view === 'album' && navigation.currentAlbumId === id) navigation.showAlbums();
};

/**
 * What the first ready status loads besides the theme before the splash may hand over (the
 * albums list registers its reload here); a rejection reports the load as failed.
 */
export const libraryDataLoads: (() => Promise<unknown>)[] = [() => albums.reload()];
