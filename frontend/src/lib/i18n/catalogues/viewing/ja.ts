import type { Catalogue } from '../types';

import type viewingEn from './en';

// The English half's keys only: the sections it shares with the browsing half hold more.
type Viewing = { [K in keyof typeof viewingEn]: Pick<Catalogue[K], keyof (typeof viewingEn)[K]> };

const ja: Viewing = {
  viewer: {
    dialogAriaLabel: '写真ビューア',
    closeAriaLabel: 'ビューアを閉じる',
    photoAlt: '写真',
    loadingPhoto: '写真を読み込み中…',
    fileMissing: 'オリジナルファイルがライブラリのフォルダにありません。',
    liveText: {
      failed: 'テキストを読み取れませんでした。もう一度お試しください。',
      runningElsewhere: 'Live Text は「{device}」で実行中です。終了してからもう一度お試しください。'
    },
    toolbar: {
      editPhoto: '写真を編集',
      editVideoTooltip: 'ビデオの編集は 1.0 にはありません',
      addToFavorites: 'お気に入りに追加',
      removeFromFavorites: 'お気に入りから削除',
      toggleInfo: '情報パネルの表示を切り替え',
      toggleInfoTooltip: '情報',
      deletePhoto: '写真を削除',
      deleteTooltip: '削除',
      close: 'ビューアを閉じる',
      closeTooltip: '閉じる (Esc)'
    },
    edgeNav: {
      previous: '前の写真',
      previousTooltip: '前へ',
      next: '次の写真',
      nextTooltip: '次へ'
    },
    info: {
      heading: '情報',
      ariaLabel: '写真の情報',
      filename: 'ファイル名',
      captured: '撮影日時',
      dimensions: 'サイズ',
      size: 'ファイルサイズ',
      tags: 'タグ',
      searchTag: '{name} を検索',
      location: '位置'
    },
    exif: {
      make: 'カメラメーカー',
      model: 'カメラモデル',
      lens: 'レンズ',
      exposure: '露出時間',
      aperture: '絞り',
      iso: 'ISO',
      focalLength: '焦点距離'
    },
    menu: {
      copySubject: '被写体をコピー',
      exportSubject: '被写体を書き出す…',
      addToFavorites: 'お気に入りに追加',
      removeFromFavorites: 'お気に入りから削除',
      addToAlbum: 'アルバムに追加',
      noAlbums: 'アルバムなし',
      revealWindows: 'エクスプローラーで表示',
      revealMac: 'Finder で表示',
      revealOther: 'ファイルマネージャーで表示',
      copyImage: '画像をコピー',
      export: '書き出す…',
      deletePhoto: '写真を削除'
    },
    video: {
      play: '再生',
      pause: '一時停止',
      playTooltip: '再生 (Space)',
      pauseTooltip: '一時停止 (Space)',
      mute: 'ミュート',
      unmute: 'ミュート解除',
      muteTooltip: 'ミュート (M)',
      unmuteTooltip: 'ミュート解除 (M)',
      enterPip: 'ピクチャインピクチャを開始',
      exitPip: 'ピクチャインピクチャを終了',
      pipTooltip: 'ピクチャインピクチャ',
      enterFullscreen: '全画面表示',
      exitFullscreen: '全画面表示を終了',
      fullscreenTooltip: '全画面表示 (F)',
      seek: 'シーク',
      preparing: '再生の準備中…',
      buffering: 'バッファ中…',
      loading: 'ビデオを読み込み中…',
      playbackFailed: 'ビデオを再生できませんでした。',
      formatUnsupported: 'このビデオ形式はこのシステムではサポートされていません。'
    }
  },
  toast: {
    selectingSubject: '被写体を選択中…',
    subjectCopied: '被写体をコピーしました',
    subjectExported: '被写体を書き出しました',
    couldNotCopySubject: '被写体をコピーできませんでした。もう一度お試しください。',
    couldNotExportSubject: '被写体を書き出せませんでした。もう一度お試しください。',
    addedToAlbum: '{count, plural, other {# 枚の写真を {albumName} に追加しました}}',
    unknownAlbumName: 'アルバム',
    couldNotAddToAlbum: 'アルバムに追加できませんでした',
    copiedImage: '画像をコピーしました',
    couldNotCopyImage: '画像をコピーできませんでした',
    exportedPhotos: '{count, plural, other {# 枚の写真を書き出しました}}',
    exportedPhotosPartial: '{total, plural, other {# 枚}}中 {exported} 枚を書き出しました — {failed} 枚失敗',
    exportFailed: '書き出しに失敗しました',
    couldNotUpdateFavorites: 'お気に入りを更新できませんでした',
    setAsKeyPhoto: 'キー写真に設定しました',
    couldNotSetKeyPhoto: 'キー写真を設定できませんでした',
    removedFromAlbum: '{count, plural, other {# 枚の写真を {albumName} から削除しました}}',
    couldNotRemoveFromAlbum: 'アルバムから削除できませんでした',
    deletedPhotos: '{count, plural, other {# 枚の写真を削除しました}}',
    couldNotDelete: '削除できませんでした'
  },
  albums: {
    eyebrow: 'アルバム',
    countSubhead: '{count, plural, other {# 個のアルバム}}',
    newAlbum: '新規アルバム',
    emptyTitle: 'アルバムはまだありません。',
    emptyBody: 'アルバムを作成して写真を整理しましょう。',
    sort: {
      custom: 'カスタム順',
      nameAsc: '名前 A–Z',
      nameDesc: '名前 Z–A',
      newest: '新しい順'
    },
    smartAlbumCaption: 'スマートアルバム',
    assetCount: '{count, plural, other {# 枚の写真}}',
    renameAlbumAriaLabel: 'アルバム名',
    loadingStatus: '読み込み中…',
    backAriaLabel: 'アルバムに戻る',
    fallbackName: 'アルバム',
    renameAlbum: 'アルバム名を変更',
    deleteAlbum: 'アルバムを削除',
    emptyState: '写真はまだありません。ライブラリから写真をここにドラッグして追加します。',
    photoAriaLabel: '写真',
    videoAriaLabel: 'ビデオ',
    deleteConfirmTitle: 'アルバム「{name}」を削除しますか？',
    deleteConfirmDescription: '写真はライブラリに残ります — 削除されるのはアルバムだけです。',
    cancel: 'キャンセル',
    deleting: '削除中…',
    rename: '名前を変更',
    delete: '削除',
    setCover: 'キー写真に設定',
    removeFromAlbum: 'アルバムから削除',
    open: '開く'
  },
  search: {
    title: 'ライブラリを検索',
    description: '人物、場所、アルバム、写真を横断して検索します。',
    addTagPlaceholder: 'タグを追加または検索…',
    inputPlaceholder: '写真、人物、場所、アルバムを検索…',
    dismissErrorAriaLabel: '閉じる',
    noMatches: '一致するものはありません。',
    groupPeople: '人物',
    groupPlaces: '場所',
    groupAlbums: 'アルバム',
    groupTags: 'タグ',
    groupPhotos: '写真',
    nothingLeft: 'これらの写真をさらに絞り込むタグはありません。',
    kindVideo: 'ビデオ',
    kindLive: 'ライブ',
    hintAddTag: 'タグを追加',
    hintRemoveTag: '最後を削除',
    hintTheme: 'テーマ',
    searching: '検索中…',
    themesLabel: 'テーマ',
    removeTag: '{name} を削除',
    photosWithTags: '{count, plural, other {# 枚の写真に}} {tags}'
  }
};

export default ja;
