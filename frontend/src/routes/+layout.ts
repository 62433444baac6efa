// The program serves the built files itself; pages render in the web view only.
export const ssr = false;
export const prerender = false;
