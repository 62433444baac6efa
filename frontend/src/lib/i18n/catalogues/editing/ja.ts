// The photo editor's messages, merged into the ja catalogue.

const editing = {
  editor: {
    dialogAriaLabel: '写真エディタ',
    canvasAriaLabel: '編集のライブプレビュー',
    loadingPhoto: '写真を読み込み中…',
    adjust: {
      heading: '調整',
      snapToScale: '目盛りに合わせる',
      copyAdjustments: '調整をコピー',
      exposure: '露出',
      highlights: 'ハイライト',
      shadows: 'シャドウ',
      contrast: 'コントラスト',
      brightness: '明るさ',
      saturation: '彩度',
      vibrance: '自然な彩度',
      warmth: '暖かみ',
      tint: '色合い',
      sharpness: 'シャープネス'
    },
    slider: {
      reset: '{label}をリセット',
      resetTooltip: 'クリックしてリセット',
      ariaLabel: '{label}の調整'
    },
    histogram: {
      reading: '写真を読み取り中…',
      noData: 'データなし'
    },
    mode: {
      ariaLabel: 'エディタのモード',
      adjust: '調整',
      adjustTooltip: '調整',
      subject: '被写体',
      crop: '切り取り'
    },
    topbar: {
      saving: '保存中…',
      saved: '保存しました',
      showOriginalAriaLabel: 'オリジナルを表示',
      showOriginalTitle: 'オリジナルを表示 (\\)',
      pasteAdjustments: '調整をペースト',
      revert: '元に戻す',
      revertTooltip: 'オリジナルに戻す',
      saveCopy: 'コピーを保存',
      close: 'エディタを閉じる',
      closeTooltip: '閉じる (Esc)'
    },
    crop: {
      free: '自由',
      original: 'オリジナル',
      reset: 'リセット',
      resizeHandleAriaLabel: '切り取り範囲を変更 {handle}'
    },
    saveCopy: {
      progressAriaLabel: 'コピーを保存中',
      cancel: 'キャンセル',
      cancelling: 'キャンセル中…',
      addingToLibrary: 'ライブラリに追加中…',
      rendering: 'コピーを作成中…',
      saving: 'コピーを保存中…'
    },
    toast: {
      savedCopy: 'コピーとして保存しました — オリジナルは変更されていません'
    },
    error: {
      webglUnavailable: 'このデバイスではエディタを表示できません（WebGL を利用できません）。'
    },
    subject: {
      heading: '被写体',
      reselect: '被写体を選び直す',
      finding: '被写体を検出中…',
      cancel: 'キャンセル',
      cancelled: '選択をキャンセルしました。',
      select: '被写体を選択',
      failed: 'この写真に被写体が見つかりませんでした。',
      tryAgain: '再試行',
      target: '調整の適用先',
      targetSubject: '被写体',
      targetBackground: '背景',
      removeBackground: '背景を削除',
      reset: '被写体の編集をリセット'
    }
  },
  subject: {
    setup: {
      title: '被写体を選択',
      body: '写真の被写体を見つけ、個別に調整したり背景から切り抜いたりできます。{size} を一度ダウンロードすると、このコンピュータ上だけで動作します。',
      running: 'ダウンロード中…',
      cancelling: 'キャンセル中…',
      cancel: 'キャンセル',
      download: 'モデルをダウンロード'
    }
  }
};

export default editing;
