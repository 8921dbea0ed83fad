import './commun/ui/theme.css';
import './commun/ui/styles.css';
import { createRoot } from 'react-dom/client';
import { Application } from './ecrans/Application';

const racine = document.getElementById('racine');
if (racine) createRoot(racine).render(<Application />);
