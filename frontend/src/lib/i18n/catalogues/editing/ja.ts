// The photo editor's messages, spread into the ja catalogue.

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
    }
  }
};

export default editing;
