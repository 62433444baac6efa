import type { HandleClientError } from '@sveltejs/kit';

// Router failures that no page handles are written to the console; the error page shows them.
export const handleError: HandleClientError = ({ error, status, message }) => {
  if (status !== 404) console.error('[router]', error);
  return { message };
};
