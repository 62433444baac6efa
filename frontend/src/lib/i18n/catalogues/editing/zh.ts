// The photo editor's messages, spread into the zh catalogue.

const editing = {
  editor: {
    dialogAriaLabel: '照片编辑器',
    canvasAriaLabel: '编辑实时预览',
    loadingPhoto: '正在载入照片…',
    adjust: {
      heading: '调整',
      snapToScale: '按刻度对齐',
      copyAdjustments: '拷贝调整',
      exposure: '曝光',
      highlights: '高光',
      shadows: '阴影',
      contrast: '对比度',
      brightness: '亮度',
      saturation: '饱和度',
      vibrance: '自然饱和度',
      warmth: '色温',
      tint: '色调',
      sharpness: '锐度'
    },
    slider: {
      reset: '重置{label}',
      resetTooltip: '点按以重置',
      ariaLabel: '{label}调整'
    },
    histogram: {
      reading: '正在读取照片…',
      noData: '无数据'
    },
    mode: {
      ariaLabel: '编辑器模式',
      adjust: '调整',
      adjustTooltip: '调整',
      subject: '主体',
      crop: '裁剪'
    },
    topbar: {
      saving: '正在存储…',
      saved: '已存储',
      showOriginalAriaLabel: '显示原片',
      showOriginalTitle: '显示原片 (\\)',
      pasteAdjustments: '粘贴调整',
      revert: '复原',
      revertTooltip: '复原为原片',
      saveCopy: '存储副本',
      close: '关闭编辑器',
      closeTooltip: '关闭 (Esc)'
    },
    crop: {
      free: '自由',
      original: '原始',
      reset: '重置',
      resizeHandleAriaLabel: '调整裁剪 {handle}'
    },
    saveCopy: {
      progressAriaLabel: '正在存储副本',
      cancel: '取消',
      cancelling: '正在取消…',
      addingToLibrary: '正在添加到图库…',
      rendering: '正在生成副本…',
      saving: '正在存储副本…'
    },
    toast: {
      savedCopy: '已存储为副本 — 原片未更改'
    },
    error: {
      webglUnavailable: '此设备无法显示编辑器（WebGL 不可用）。'
    }
  }
};

export default editing;
