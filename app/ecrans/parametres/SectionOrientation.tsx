// The orientation each kind of document opens in, remembered on this device.
import { useEffect, useState } from 'react';
import { Bouton } from '../../commun/ui/Bouton';
import { ChoixOrientation } from '../../documents/ChoixOrientation';
import {
  EVENEMENT_ORIENTATION,
  lireMemoireOrientation,
  memoriserOrientation,
  nomCourtOrientation,
  orientationRecommandee,
  reinitialiserOrientations,
} from '../../documents/orientation';
import { LIGNES_ORIENTATION } from './parametres';

const MSG_RETABLIES =
  'Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).';

export function SectionOrientation({ informer }: { informer: (message: string) => void }) {
  // Read again each time the screen opens, and whenever another screen changes it.
  const [memoire, setMemoire] = useState(lireMemoireOrientation);
  useEffect(() => {
    const relire = () => setMemoire(lireMemoireOrientation());
    window.addEventListener(EVENEMENT_ORIENTATION, relire);
    return () => window.removeEventListener(EVENEMENT_ORIENTATION, relire);
  }, []);

  return (
    <div className="p-orientations">
      <p className="v-doux">
        Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous
        pouvez aussi la modifier à tout moment juste avant d'imprimer ou d'exporter.
      </p>
      {LIGNES_ORIENTATION.map((l) => (
        <div className="p-orientation" key={l.type}>
          <span className="p-orientation__libelle">{l.libelle}</span>
          <ChoixOrientation
            valeur={memoire[l.type]}
            recommandee={orientationRecommandee(l.type)}
            nom={`Orientation : ${l.libelle}`}
            onChange={(o) => {
              setMemoire(memoriserOrientation(l.type, o));
              informer(l.message(nomCourtOrientation(o)));
            }}
          />
        </div>
      ))}
      <div className="v-rangee">
        <Bouton
          onClick={() => {
            reinitialiserOrientations();
            setMemoire(lireMemoireOrientation());
            informer(MSG_RETABLIES);
          }}
        >
          Rétablir les recommandations (Portrait / Paysage)
        </Bouton>
      </div>
    </div>
  );
}
