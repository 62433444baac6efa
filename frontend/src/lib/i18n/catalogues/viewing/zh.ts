import type { Catalogue } from '../types';

import type viewingEn from './en';

// The English half's keys only: the sections it shares with the browsing half hold more.
type Viewing = { [K in keyof typeof viewingEn]: Pick<Catalogue[K], keyof (typeof viewingEn)[K]> };

const zh: Viewing = {
  viewer: {
    dialogAriaLabel: '照片查看器',
    closeAriaLabel: '关闭查看器',
    photoAlt: '照片',
    loadingPhoto: '正在载入照片…',
    fileMissing: '图库文件夹中缺少原始文件。',
    liveText: {
      failed: '无法读取文字。请重试。',
      runningElsewhere: 'Live Text 正在“{device}”上运行。请在其完成后重试。'
    },
    toolbar: {
      editPhoto: '编辑照片',
      editVideoTooltip: '1.0 版不支持编辑视频',
      addToFavorites: '添加到个人收藏',
      removeFromFavorites: '从个人收藏中移除',
      toggleInfo: '显示或隐藏信息面板',
      toggleInfoTooltip: '信息',
      deletePhoto: '删除照片',
      deleteTooltip: '删除',
      close: '关闭查看器',
      closeTooltip: '关闭 (Esc)'
    },
    edgeNav: {
      previous: '上一张照片',
      previousTooltip: '上一张',
      next: '下一张照片',
      nextTooltip: '下一张'
    },
    info: {
      heading: '信息',
      ariaLabel: '照片信息',
      filename: '文件名',
      captured: '拍摄时间',
      dimensions: '尺寸',
      size: '大小',
      tags: '标签',
      searchTag: '搜索 {name}',
      location: '位置'
    },
    exif: {
      make: '相机品牌',
      model: '相机型号',
      lens: '镜头',
      exposure: '曝光时间',
      aperture: '光圈',
      iso: 'ISO',
      focalLength: '焦距'
    },
    menu: {
      copySubject: '拷贝主体',
      exportSubject: '导出主体…',
      addToFavorites: '添加到个人收藏',
      removeFromFavorites: '从个人收藏中移除',
      addToAlbum: '添加到相簿',
      noAlbums: '没有相簿',
      revealWindows: '在资源管理器中显示',
      revealMac: '在访达中显示',
      revealOther: '在文件管理器中显示',
      copyImage: '拷贝图像',
      export: '导出…',
      deletePhoto: '删除照片'
    },
    video: {
      play: '播放',
      pause: '暂停',
      playTooltip: '播放 (空格)',
      pauseTooltip: '暂停 (空格)',
      mute: '静音',
      unmute: '取消静音',
      muteTooltip: '静音 (M)',
      unmuteTooltip: '取消静音 (M)',
      enterPip: '进入画中画',
      exitPip: '退出画中画',
      pipTooltip: '画中画',
      enterFullscreen: '进入全屏',
      exitFullscreen: '退出全屏',
      fullscreenTooltip: '全屏 (F)',
      seek: '定位',
      preparing: '正在准备播放…',
      buffering: '正在缓冲…',
      loading: '正在载入视频…',
      playbackFailed: '无法播放此视频。',
      formatUnsupported: '此平台不支持该视频格式。'
    }
  },
  toast: {
    selectingSubject: '正在选择主体…',
    subjectCopied: '已拷贝主体',
    subjectExported: '已导出主体',
    couldNotCopySubject: '无法拷贝主体。请重试。',
    couldNotExportSubject: '无法导出主体。请重试。',
    addedToAlbum: '{count, plural, other {已将 # 张照片添加到 {albumName}}}',
    unknownAlbumName: '相簿',
    couldNotAddToAlbum: '无法添加到相簿',
    copiedImage: '已拷贝图像',
    couldNotCopyImage: '无法拷贝图像',
    exportedPhotos: '{count, plural, other {已导出 # 张照片}}',
    exportedPhotosPartial: '已导出 {exported}/{total, plural, other {# 张照片}} — {failed} 张失败',
    exportFailed: '导出失败',
    couldNotUpdateFavorites: '无法更新个人收藏',
    setAsKeyPhoto: '已设为封面照片',
    couldNotSetKeyPhoto: '无法设为封面照片',
    removedFromAlbum: '{count, plural, other {已从 {albumName} 移除 # 张照片}}',
    couldNotRemoveFromAlbum: '无法从相簿中移除',
    deletedPhotos: '{count, plural, other {已删除 # 张照片}}',
    couldNotDelete: '无法删除'
  },
  albums: {
    eyebrow: '相簿',
    countSubhead: '{count, plural, other {# 个相簿}}',
    newAlbum: '新建相簿',
    emptyTitle: '还没有相簿。',
    emptyBody: '创建相簿来整理你的照片。',
    sort: {
      custom: '自定顺序',
      nameAsc: '名称 A–Z',
      nameDesc: '名称 Z–A',
      newest: '最新优先'
    },
    smartAlbumCaption: '智能相簿',
    assetCount: '{count, plural, other {# 张照片}}',
    renameAlbumAriaLabel: '相簿名称',
    loadingStatus: '正在载入…',
    backAriaLabel: '返回相簿',
    fallbackName: '相簿',
    renameAlbum: '重命名相簿',
    deleteAlbum: '删除相簿',
    emptyState: '还没有照片。从图库将照片拖到这里即可添加。',
    photoAriaLabel: '照片',
    videoAriaLabel: '视频',
    deleteConfirmTitle: '删除相簿“{name}”？',
    deleteConfirmDescription: '照片仍保留在图库中 — 只会移除相簿。',
    cancel: '取消',
    deleting: '正在删除…',
    rename: '重命名',
    delete: '删除',
    setCover: '设为封面照片',
    removeFromAlbum: '从相簿中移除',
    open: '打开'
  },
  search: {
    title: '搜索图库',
    description: '在人物、地点、相簿和照片中搜索。',
    addTagPlaceholder: '添加标签或搜索…',
    inputPlaceholder: '搜索照片、人物、地点、相簿…',
    dismissErrorAriaLabel: '关闭',
    noMatches: '无匹配结果。',
    groupPeople: '人物',
    groupPlaces: '地点',
    groupAlbums: '相簿',
    groupTags: '标签',
    groupPhotos: '照片',
    nothingLeft: '没有其他标签可以进一步缩小这些照片的范围。',
    kindVideo: '视频',
    kindLive: '实况',
    hintAddTag: '添加标签',
    hintRemoveTag: '移除最后一个',
    hintTheme: '主题',
    searching: '正在搜索…',
    themesLabel: '主题',
    removeTag: '移除 {name}',
    photosWithTags: '{count, plural, other {# 张照片含有}} {tags}'
  }
};

export default zh;
