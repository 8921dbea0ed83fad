import { useEffect, useState } from 'react';
import { ouvrirBase } from '../donnees/base';

// Boot frame: opens the store, then the shell takes over.
export function Application() {
  const [etat, setEtat] = useState<'chargement' | 'pret' | 'erreur'>('chargement');
  useEffect(() => {
    ouvrirBase().then(() => setEtat('pret'), () => setEtat('erreur'));
  }, []);
  if (etat === 'erreur') return <p role="alert">Impossible d'ouvrir la base de données locale.</p>;
  if (etat === 'chargement') return <p>Chargement…</p>;
  return <main><h1>VESTRA Orvalis</h1><p>Base prête.</p></main>;
}
