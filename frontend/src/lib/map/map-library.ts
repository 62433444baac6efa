// The map renderer, about a megabyte of script and its styles, kept out of the interface's main
// bundle: the map view imports this module the first time it opens. Importing it also points the
// renderer at its worker and registers the scheme that serves maps from the program.
import 'maplibre-gl/dist/maplibre-gl.css';
import workerUrl from 'maplibre-gl/dist/maplibre-gl-worker.mjs?url';
import { addProtocol, setWorkerUrl } from 'maplibre-gl';

import { invoke } from '$lib/ipc';
import { MAP_SCHEME } from './map-address';
import { mapProtocolHandler } from './map-protocol';

export { Map as Renderer, NavigationControl } from 'maplibre-gl';

setWorkerUrl(workerUrl);
const handler = mapProtocolHandler((path) => invoke('map_resource', { path }));
addProtocol(MAP_SCHEME, (request) => handler(request) as Promise<{ data: never }>);
