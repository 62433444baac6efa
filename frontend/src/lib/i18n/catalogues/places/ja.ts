const places = {
  map: {
    eyebrow: 'マップ',
    subheadWithLocation: '位置情報のある写真 {count, plural, other {# 枚}}',
    canvasAriaLabel: '位置情報付き写真のマップ',
    loadingStatus: '読み込み中…',
    emptyTitle: '位置情報のある写真はまだありません。',
    emptyBody: 'スマートフォンで撮った写真には、たいてい EXIF に GPS 情報が入っています。読み込むとここに表示されます。',
    unavailableTitle: 'マップにはインターネット接続が必要です。',
    unavailableBody: '接続するか、設定でオフライン世界地図をダウンロードしてください。',
    notInstalled: '世界地図がインストールされていないため、写真の場所だけを表示しています。',
    openSettings: 'マップの設定を開く',
    popup: {
      openPhotoAriaLabel: '写真を開く',
      previousAriaLabel: '前の写真',
      nextAriaLabel: '次の写真',
      counter: '{position, number} / {count, number}',
      multiplePhotosAriaLabel: 'この場所の写真',
      singlePhotoAriaLabel: '写真のプレビュー'
    }
  },
  settings: {
    mapHeading: 'マップ',
    groupDescription: {
      map: 'オフラインのときのために、このコンピュータに世界地図を保存します。'
    },
    map: {
      packLabel: 'オフライン世界地図',
      packDescription: 'インターネットなしで国、海岸線、大都市を表示',
      packSize: '{size} のダウンロード',
      installed: 'インストール済み',
      downloading: 'ダウンロード中…',
      cancel: 'キャンセル',
      download: 'ダウンロード',
      retry: '再試行',
      cacheLabel: '保存された地図の範囲',
      cacheDescription: '見た場所はオフラインでもマップに残ります。',
      cacheEmpty: 'まだ何も保存されていません。',
      clear: '消去'
    }
  }
};

export default places;
