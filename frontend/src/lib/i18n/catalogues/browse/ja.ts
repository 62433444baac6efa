import type { BrowseCatalogue } from './types';

const items = '{count, plural, other {# 項目}}';

const browseJa: BrowseCatalogue = {
  nav: {
    library: 'ライブラリ',
    favorites: 'お気に入り',
    memories: 'メモリー',
    recents: '最近の項目',
    people: 'ピープル',
    albums: 'アルバム',
    map: 'マップ',
    recentlyDeleted: '最近削除した項目',
    search: '検索',
    import: '読み込む…',
    settings: '設定',
    openSettings: '設定を開く',
    settingsTooltip: '設定',
    sidebarAriaLabel: 'ライブラリのセクション',
    mediaTypes: {
      label: 'メディアタイプ',
      videos: 'ビデオ',
      selfies: 'セルフィー',
      portrait: 'ポートレート',
      panoramas: 'パノラマ',
      time_lapse: 'タイムラプス',
      slo_mo: 'スローモーション',
      screenshots: 'スクリーンショット',
      screen_recordings: '画面収録'
    },
    reorder: { moved: '{label} を {count} 件中 {position} 番目に移動しました' }
  },
  chips: { browseModeAriaLabel: '表示モード', all: 'すべて', days: '日', months: '月', years: '年' },
  chrome: {
    expandSidebar: 'サイドバーを表示',
    collapseSidebar: 'サイドバーを隠す',
    expandSidebarTooltip: 'サイドバーを表示（{keys}）',
    collapseSidebarTooltip: 'サイドバーを隠す（{keys}）',
    mediaCount: items
  },
  timeline: {
    listAriaLabel: '写真のタイムライン',
    showMonthsAriaLabel: '{period} の月を表示',
    showDaysAriaLabel: '{period} の日を表示',
    showInAllAriaLabel: '{period} を「すべて」で表示',
    openPhotoAriaLabel: '{period} の写真を開く',
    openPeriodAriaLabel: '{period} のすべての写真を開く',
    moreCount: '+{count, number}',
    photoCount: '{count, plural, other {# 枚}}',
    libraryBegins: 'ライブラリはここから始まります。'
  },
  grid: {
    empty: {
      heading: 'まだ写真がありません。',
      body: '写真のフォルダをこのウインドウにドロップするか、下のボタンから読み込んで最初の写真を追加しましょう。'
    },
    loadingPhotos: '写真を読み込み中…',
    nothingToShow: '表示するものがありません。',
    photoGridAriaLabel: '写真グリッド、{count, plural, other {# 枚}}',
    unknownDate: '日付不明',
    dateScrubberAriaLabel: '日付スクラバー',
    tile: { photoAriaLabel: '写真', videoAriaLabel: 'ビデオ', missingBadge: '見つかりません', editedTitle: '編集済み' },
    selectionBar: { selectedCount: '{count, number} 件を選択中', clear: '解除', clearAriaLabel: '選択を解除' }
  },
  recents: {
    eyebrow: '最近の項目',
    subhead: '最近追加した項目 — 新しい順。',
    today: '今日',
    yesterday: '昨日',
    gridAriaLabel: '最近追加した写真、{count, plural, other {# 枚}}',
    emptyState: 'まだ何もありません。追加した写真が新しい順にここに表示されます。'
  },
  recentlyDeleted: {
    eyebrow: '最近削除した項目',
    subhead: '項目は 30 日間保持された後、完全に削除されます。',
    restore: '復元',
    deleteForever: '完全に削除',
    selectHint: '復元または削除する写真を選択してください。',
    restoreFailed: '復元できませんでした — 項目はすでに完全に削除された可能性があります。',
    confirmTitle: '完全に削除しますか？',
    confirmDescription: '{count, plural, other {# 枚の写真がディスクから完全に削除されます。}}',
    cancel: 'キャンセル',
    confirmAction: 'はい、完全に削除します',
    confirmDeleting: '削除中…',
    deletedFallback: '削除済み',
    today: '今日',
    daysAgo: '{days, plural, other {# 日前}}',
    tileAriaLabel: '削除した写真',
    gridAriaLabel: '削除した写真、{count, plural, other {# 枚}}',
    emptyTitle: '削除した項目はありません。',
    emptyBody: 'ライブラリから削除した写真は 30 日間ここに残ります。'
  },
  favorites: {
    countSubhead: items,
    emptyTitle: 'まだお気に入りはありません。',
    emptyBody: '写真のハートをクリックするとここに保存されます。'
  },
  memories: {
    eyebrow: 'この日の思い出',
    loadingStatus: '読み込み中…',
    yearsAgo: '{years, plural, other {# 年前}}',
    tilePhotoAriaLabel: '写真',
    emptyTitle: '今日のメモリーはありません。',
    emptyBody: '過去の年の今日に撮った写真がここに表示されます。'
  },
  mediaTypes: {
    countSubhead: items,
    empty: {
      videos: { title: 'まだビデオがありません。', body: '読み込んだビデオがここに表示されます。ファイルをどこにでもドロップして追加できます。' },
      selfies: { title: 'まだセルフィーがありません。', body: 'フロントカメラの写真は読み込み時に自動で見つけられます。' },
      portrait: { title: 'まだポートレート写真がありません。', body: 'ポートレートモードで撮った写真は読み込み後にここに表示されます。' },
      panoramas: { title: 'まだパノラマがありません。', body: '横長のパノラマ写真は自動でここに集められます。' },
      time_lapse: { title: 'まだタイムラプスビデオがありません。', body: 'タイムラプスは読み込むとここに表示されます。' },
      slo_mo: { title: 'まだスローモーションビデオがありません。', body: '高フレームレートの撮影は読み込むとここに表示されます。' },
      screenshots: { title: 'まだスクリーンショットがありません。', body: 'スクリーンショットは読み込み時に認識されてここに集められます。' },
      screen_recordings: { title: 'まだ画面収録がありません。', body: '画面収録は読み込むとここに表示されます。' }
    }
  },
  import: {
    splitButton: {
      import: '読み込む',
      importTitle: 'ファイルを読み込む（{keys}）',
      optionsAriaLabel: '読み込みオプション',
      importFiles: 'ファイルを読み込む…',
      importFolder: 'フォルダを読み込む…'
    },
    picker: { filterName: '写真とビデオ' },
    dropZone: { dropToImport: 'ドロップして読み込む' },
    dialog: {
      titleCancelling: 'キャンセル中…',
      titleScanning: 'ファイルを検索中…',
      titleImporting: '読み込み中…',
      titleFinished: '読み込みが終わりました',
      elapsedAriaLabel: '経過時間',
      progressAriaLabel: '読み込みの進行状況',
      scanningStatus: 'フォルダを調べています…',
      statTotal: '合計',
      statImported: '読み込み済み',
      statRestored: '復元',
      statSkipped: 'スキップ',
      statOtherFiles: 'その他のファイル',
      statFailed: '失敗',
      headingCancelled: '読み込みをキャンセルしました',
      headingFailure: '読み込みはエラーで終了しました',
      headingMixed: '読み込みが完了しました',
      listLabelImportedAndRestored: '読み込みと復元',
      listLabelRestored: '復元',
      listLabelImported: '読み込み済み',
      noFilesImported: '読み込んだファイルはありません。',
      errorsHeading: 'エラー',
      copyErrorsAriaLabel: 'エラーをクリップボードにコピー',
      copy: 'コピー',
      copied: 'コピーしました',
      otherFilesHeading: 'その他のファイル',
      cancel: 'キャンセル',
      hide: '隠す',
      close: '閉じる'
    },
    summary: {
      headingPhotosAndVideos: '写真 {photos, plural, other {# 枚}} とビデオ {videos, plural, other {# 本}} を読み込みました',
      headingPhotos: '写真 {count, plural, other {# 枚}} を読み込みました',
      headingVideos: 'ビデオ {count, plural, other {# 本}} を読み込みました',
      headingRestored: '写真 {count, plural, other {# 枚}} を復元しました',
      headingNothingImported: '何も読み込まれませんでした',
      subtextImported: '読み込み {count, number}',
      subtextRestored: '復元 {count, number}',
      subtextFailed: '失敗 {count, number}',
      subtextSkipped: 'スキップ {count, number}',
      subtextAlreadyInLibrary: 'ライブラリにあり {count, number}',
      subtextOtherFiles: '{count, plural, other {その他のファイル # 件}}',
      subtextNotImported: '未読み込み {count, number}',
      subtextElapsed: '{elapsed} で完了'
    },
    importedList: {
      ariaLabel: '読み込んだファイル',
      defaultEmptyLabel: '最初のファイルを待っています…',
      restoredBadge: '復元',
      moreCount: '…ほか {count} 件'
    },
    toast: { showDetails: '詳細を表示' }
  },
  menu: {
    open: '開く',
    edit: '編集',
    addToFavorites: 'お気に入りに追加',
    removeFromFavorites: 'お気に入りから削除',
    addToAlbum: 'アルバムに追加',
    noAlbums: 'アルバムなし',
    revealInFinder: 'Finder で表示',
    revealInExplorer: 'エクスプローラーで表示',
    revealInFileManager: 'ファイルマネージャで表示',
    copyImage: 'イメージをコピー',
    export: '書き出す…',
    deletePhotos: '{count, plural, other {写真 # 枚を削除}}',
    restorePhotos: '{count, plural, other {写真 # 枚を復元}}',
    deletePhotosPermanently: '{count, plural, other {写真 # 枚を完全に削除}}'
  },
  toast: {
    couldNotReveal: 'Finder でファイルを表示できませんでした',
    couldNotRevealExplorer: 'エクスプローラーでファイルを表示できませんでした',
    couldNotRevealFileManager: 'ファイルマネージャでファイルを表示できませんでした',
    restoredPhotos: '{count, plural, other {写真 # 枚を復元しました}}'
  },
  activity: {
    title: {
      cancelling: 'キャンセル中…',
      import: { running: '写真を読み込み中', done: '読み込み完了', failed: '読み込み完了（エラーあり）' },
      faceScan: { running: '顔をスキャン中', done: 'スキャン完了', failed: 'スキャン停止' },
      ocrScan: { running: '写真のテキストを読み取り中', done: 'テキスト索引完了', failed: 'テキスト索引停止' },
      tagScan: { running: 'シーンと被写体をタグ付け中', done: 'タグ付け完了', failed: 'タグ付け停止' },
      faceCrops: { running: '顔のプレビューを鮮明化中', done: '顔のプレビュー完了', failed: '顔のプレビュー停止' },
      modelDownload: { running: 'モデルをダウンロード中', done: 'モデルをインストールしました', failed: 'ダウンロード失敗' },
      thumbnails: { running: 'サムネールを作成中', done: 'サムネール完了', failed: 'サムネール完了（エラーあり）' },
      sync: { running: 'ライブラリを同期中', done: 'ライブラリは最新です', failed: '同期停止' }
    },
    ring: { idle: 'バックグラウンド処理なし', done: 'すべての処理が完了しました', label: 'アクティビティ' },
    detail: { preparing: '準備中…', paused: '編集中は一時停止', waitingForShare: '共有フォルダを待っています' },
    popover: { heading: 'アクティビティ', nothingRunning: '実行中の処理はありません', cancelAll: 'すべてキャンセル', show: '表示', cancelJob: '{job}をキャンセル' }
  }
};

export default browseJa;
