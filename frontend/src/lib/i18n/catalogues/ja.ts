import { mergeCatalogueParts } from '../merge-catalogues';
import type { Catalogue } from './types';
import browseJa from './browse/ja';
import viewing from './viewing/ja';
import editing from './editing/ja';
import places from './places/ja';
import people from './people/ja';
import settingsPart from './settings/ja';

const moveLeft = '選択を左へ移動';
const moveRight = '選択を右へ移動';
const moveUp = '選択を上へ移動';
const moveDown = '選択を下へ移動';
const moveToTrash = '選択項目を削除（「最近削除した項目」へ移動）';
const selectAll = 'すべての写真を選択';
const clearSelection = '選択を解除';
const zoomIn = '拡大';
const zoomOut = '縮小';
const zoomReset = 'ズームをリセット';

// This file's own sections; the areas' parts are merged with them below.
const own = {
  app: {
    name: 'Quillory'
  },
  boot: {
    openingLibrary: 'ライブラリを開いています…'
  },
  splash: {
    steps: {
      starting: 'Quillory を起動しています',
      openLibrary: 'ライブラリを開いています',
      migrateDatabase: 'ライブラリのデータベースを更新しています',
      repairDetails: '写真の情報を修復しています',
      loadLibraryData: 'アルバムと設定を読み込んでいます'
    },
    failures: {
      mainWindowUnresponsive:
        'Quillory のウインドウが開きませんでした。もう一度試すか、Quillory を終了してから開き直してください。',
      libraryInUse:
        'このライブラリは別の Quillory ウインドウですでに開かれています。そのウインドウに切り替えるか、終了してからもう一度お試しください。',
      libraryOpenFailed:
        'ライブラリを開けませんでした。フォルダにアクセスできることを確認してから、もう一度試してください。',
      migrationFailed:
        'ライブラリのデータベースを更新できませんでした。フォルダが読み取り専用でないことを確認してから、もう一度試してください。',
      loadFailed: 'アルバムと設定を読み込めませんでした。もう一度試してください。'
    },
    versionLabel: 'バージョン {version}',
    running: '{step}…',
    notNeeded: '不要',
    tryAgain: 'もう一度試す',
    quit: 'Quillory を終了',
    ended: 'Quillory を終了しました。このページは閉じてかまいません。'
  },
  welcome: {
    heading: 'ようこそ。',
    body: '写真は普通のフォルダ 1 つに収まります。いつでも中を見たり、バックアップしたり、移動したりできます。',
    startFresh: '新しく始める',
    changeLocation: '場所を変更…',
    createLibrary: 'ライブラリを作成',
    creatingLibrary: 'ライブラリを作成しています…',
    or: 'または',
    adoptFolder: '写真のあるフォルダを使う…',
    adoptFolderHint: 'ファイルは今の場所のままにできます。',
    openExistingLibrary: '既存のライブラリを開く…',
    openExistingHint: '以前に作成した Quillory ライブラリを選びます。',
    notALibrary: 'このフォルダは Quillory ライブラリではありません。'
  },
  locate: {
    heading: 'ライブラリが見つかりません',
    bodyBefore: 'Quillory が最後にライブラリを開いた場所は',
    bodyAfter: 'です。フォルダが移動または名前変更されたか、接続されていないディスク上にある可能性があります。',
    locateLibrary: 'ライブラリを探す…',
    locating: '探しています…'
  },
  pathDialog: {
    fileTitle: 'ファイルを開く',
    filesTitle: 'ファイルを開く',
    folderTitle: 'フォルダを選択',
    saveTitle: '名前を付けて保存',
    hint: 'Quillory が動いているコンピュータ上のフルパスを / から入力してください。',
    hintSeveral: 'Quillory が動いているコンピュータ上のフルパスを 1 行に 1 つずつ、それぞれ / から入力してください。',
    pathLabel: 'パス',
    pathsLabel: 'パス（1 行に 1 つ）',
    open: '開く',
    choose: '選択',
    save: '保存',
    cancel: 'キャンセル'
  },
  adopt: {
    title: '手持ちの写真を追加',
    description: 'このフォルダがライブラリになります。中のファイルをどう扱うか選んでください。',
    keepInPlace: 'ファイルをそのままにする',
    keepInPlaceHint: 'フォルダ構成はそのままです。写真は登録されるだけで、移動されません。',
    reorganize: '日付フォルダに整理する',
    reorganizeHint: 'ファイルは「年/イベント」フォルダへ移動します。重複ファイルはそのまま残り、スキップされます。',
    cancel: 'キャンセル'
  },
  incompatible: {
    heading: 'このライブラリには対応していません',
    bodyBefore: 'このライブラリのスキーマバージョンは',
    bodyAfter:
      'で、このビルドの Quillory は対応していません。ライブラリのほうが新しい場合は、Quillory を最新バージョンに更新してください。古い場合（旧 v1 ライブラリを含む）、このバージョンでは新しいライブラリしか作成できず、古いライブラリは開けません。',
    openDifferentLibrary: '別のライブラリを開く…',
    opening: '開いています…',
    getLatestVersion: '最新バージョンを入手'
  },
  updates: {
    banner: {
      message: 'Quillory {version} をダウンロードできます。',
      download: 'ダウンロード',
      notNow: '後で'
    }
  },
  crashReports: {
    banner: {
      message: 'クラッシュの修正にご協力いただけますか？ レポートに含まれるのはエラーの内容だけで、写真は含まれません。',
      enable: 'クラッシュレポートを送信',
      notNow: '後で'
    }
  },
  shortcuts: {
    dialogTitle: 'キーボードショートカット',
    dialogDescription: 'Quillory のすべてのショートカットを、使える場所ごとにまとめています。',
    close: '閉じる',
    surface: {
      global: '全体',
      library: 'ライブラリ',
      recents: '最近追加した項目',
      recentlyDeleted: '最近削除した項目',
      viewer: 'ビューア',
      editor: '編集',
      search: '検索'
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
      arrowLeft: '←',
      arrowRight: '→',
      arrowUp: '↑',
      arrowDown: '↓'
    },
    global: {
      search: 'ライブラリを検索',
      'toggle-sidebar': 'サイドバーの表示/非表示',
      import: '写真とビデオを読み込む',
      'keyboard-map': 'キーボードショートカットを表示'
    },
    library: {
      'move-left': moveLeft,
      'move-right': moveRight,
      'move-up': moveUp,
      'move-down': moveDown,
      'jump-first': '最初の写真へ移動',
      'jump-last': '最後の写真へ移動',
      'page-up': '1 ページ上へスクロール',
      'page-down': '1 ページ下へスクロール',
      'open-viewer-enter': 'ビューアで開く',
      'open-viewer-space': 'ビューアで開く',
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
      delete: '選択項目を削除（確認あり）',
      'select-all': selectAll,
      'clear-selection': clearSelection
    },
    viewer: {
      close: 'ビューアを閉じる',
      previous: '前の写真を表示',
      next: '次の写真を表示',
      first: '最初の写真を表示',
      last: '最後の写真を表示',
      'toggle-info': '写真の情報の表示/非表示',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset,
      'select-all-text': '写真内のテキストをすべて選択（テキスト認識表示）'
    },
    editor: {
      close: '編集を閉じる',
      'zoom-in': zoomIn,
      'zoom-out': zoomOut,
      'zoom-reset': zoomReset
    },
    search: {
      'move-up': moveUp,
      'move-down': moveDown,
      activate: '選択した結果を開く',
      close: '検索を閉じる'
    }
  },
  progress: {
    counts: '{done, number} / {total, number}',
    percent: '{value, number, percent}',
    megabytes: '{value, number} MB',
    gigabytes: '{value, number} GB',
    bytesOf: '{done} / {total}',
    durationMinutes: '{minutes, number} 分 {seconds, number} 秒',
    durationSeconds: '{seconds, number} 秒'
  },
  library: {
    header: {
      libraryAt: 'ライブラリの場所: {root}',
      assetCount: '{count, plural, other {# 項目}}'
    },
    offlineBanner: 'ライブラリのフォルダにアクセスできません。変更はこのコンピュータに保存されます。'
  }
};

const ja: Catalogue = mergeCatalogueParts(browseJa, own, settingsPart, places, viewing, editing, people);

export default ja;
