// The photo editor's messages, merged into the zh catalogue.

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
    },
    subject: {
      heading: '主体',
      reselect: '重新选择主体',
      finding: '正在查找主体…',
      cancel: '取消',
      cancelled: '已取消选择。',
      select: '选择主体',
      failed: '未在此照片中找到主体。',
      tryAgain: '重试',
      target: '将调整应用于',
      targetSubject: '主体',
      targetBackground: '背景',
      removeBackground: '移除背景',
      reset: '重置主体编辑'
    }
  },
  subject: {
    setup: {
      title: '选择主体',
      body: '找出照片的主体，以便单独调整或将其从背景中抠出。一次性下载 {size} 后，完全在这台电脑上运行。',
      running: '正在下载…',
      cancelling: '正在取消…',
      cancel: '取消',
      download: '下载模型'
    }
  }
};

export default editing;
