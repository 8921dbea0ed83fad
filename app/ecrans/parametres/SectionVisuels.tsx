// Logo, signature and stamp printed on the documents: imported as data URLs and
// switched on or off one by one.
import { useRef } from 'react';
import { Bouton } from '../../commun/ui/Bouton';
import { useCoquille } from '../../coquille/contexte';
import type { Structure } from '../../donnees/identite';
import { VISUELS, avecVisuel, type CleVisuel } from './parametres';

const MSG_IMPORTE = 'Visuel importé et activé pour vos documents A4.';
const MSG_ILLISIBLE = 'Impossible de charger ce fichier image.';
const MSG_PAS_IMAGE =
  "Ce fichier n'est pas une image lisible : choisissez un fichier PNG, JPEG, GIF, WebP ou SVG. Visuel non modifié.";
const MSG_MANUSCRIT = 'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.';

function lireDataUrl(fichier: File): Promise<string> {
  return new Promise((ok, ko) => {
    const lecteur = new FileReader();
    lecteur.onload = () => (typeof lecteur.result === 'string' ? ok(lecteur.result) : ko(new Error('illisible')));
    lecteur.onerror = () => ko(lecteur.error ?? new Error('illisible'));
    lecteur.readAsDataURL(fichier);
  });
}

/**
 * Whether the engine can draw the picture: a file only named ".png" is refused here
 * rather than stored. Where the engine cannot tell, the documents leave out what they
 * cannot draw.
 */
async function imageDecodable(url: string): Promise<boolean> {
  if (typeof Image === 'undefined') return true;
  const image = new Image();
  if (typeof image.decode !== 'function') return true;
  image.src = url;
  try {
    await image.decode();
    return image.naturalWidth > 0 && image.naturalHeight > 0;
  } catch {
    return false;
  }
}

interface Props {
  enregistrer: (identite: Structure, message?: string) => Promise<unknown>;
  informer: (message: string) => void;
}

export function SectionVisuels({ enregistrer, informer }: Props) {
  const { identite } = useCoquille();
  const choix = useRef<Partial<Record<CleVisuel, HTMLInputElement | null>>>({});

  const importer = async (cle: CleVisuel, saisie: HTMLInputElement) => {
    const fichier = saisie.files?.[0];
    // Reset so that choosing the same file again imports it again.
    saisie.value = '';
    if (!fichier) return;
    let dataUrl: string;
    try {
      dataUrl = await lireDataUrl(fichier);
    } catch {
      informer(MSG_ILLISIBLE);
      return;
    }
    if (!(await imageDecodable(dataUrl))) {
      informer(MSG_PAS_IMAGE);
      return;
    }
    await enregistrer(avecVisuel(identite, cle, dataUrl), MSG_IMPORTE);
  };

  return (
    <div className="p-visuels">
      {VISUELS.map((v) => (
        <div className="p-visuel" key={v.image}>
          <Bouton onClick={() => choix.current[v.image]?.click()}>{v.bouton}</Bouton>
          <input
            ref={(el) => {
              choix.current[v.image] = el;
            }}
            type="file"
            accept="image/png,image/jpeg,image/webp"
            hidden
            data-visuel={v.image}
            onChange={(e) => void importer(v.image, e.currentTarget)}
          />
          <label className="p-case">
            <input
              type="checkbox"
              checked={identite[v.drapeau]}
              onChange={(e) => void enregistrer({ ...identite, [v.drapeau]: e.target.checked })}
            />
            {v.case}
          </label>
          {identite[v.image] && (
            <img
              className={`p-vignette${v.image === 'cachetDataUrl' ? ' p-vignette--cachet' : ''}`}
              src={identite[v.image]}
              alt=""
            />
          )}
        </div>
      ))}
      <div className="v-rangee">
        <Bouton
          onClick={() =>
            void enregistrer({ ...identite, apposerSignature: false, apposerCachet: false }, MSG_MANUSCRIT)
          }
        >
          Retour au manuscrit
        </Bouton>
      </div>
    </div>
  );
}
