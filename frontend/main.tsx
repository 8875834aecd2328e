import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { holdUntilFirstPaint } from './data/app/firstPaint';
import App from './app/App';

const container = document.getElementById('root');
if (container) {
  holdUntilFirstPaint();
  createRoot(container).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
